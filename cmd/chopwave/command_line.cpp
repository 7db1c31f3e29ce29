#include "cmd/chopwave/command_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <string_view>

#include "cmd/chopwave/output_dir.h"
#include "internal/base/cli/completion.h"
#include "internal/base/cli/flags.h"
#include "internal/base/cli/numbered_names.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/cli/version.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"
#include "internal/splitting/split.h"

namespace chopwave {

using namespace std::chrono_literals;

namespace {

// A part shorter than a second holds no useful speech, and a -max of a few
// frames would write a file per frame.
constexpr base::Duration kShortestMax = 1s;

// Lengths that would cut a part at nearly every frame are refused as a
// command-line problem, before the input is opened.
std::string lengthProblem(base::Duration max, base::Duration tol) {
  if (max < kShortestMax) {
    return fmt::format("invalid value {} for flag -max: must be at least {}",
                       base::quote(base::durationText(max)), base::durationText(kShortestMax));
  }
  if (splitting::lengthFault(max, tol) == splitting::LengthFault::Tolerance) {
    return fmt::format(
        "invalid value {} for flag -tolerance: must be at least 0s and less than -max ({})",
        base::quote(base::durationText(tol)), base::durationText(max));
  }
  return "";
}

// Without -tolerance, a part may run a fifth of -max over it: the 1m0s of
// the default -max, and a tolerance below any -max given.
base::Duration defaultTolerance(base::Duration max) { return max / 5; }

bool isGiven(const base::FlagParse& parsed, std::string_view name) {
  return std::ranges::find(parsed.given, name) != parsed.given.end();
}

}  // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, bool errIsTerminal) {
  std::string input, outDir;
  base::Duration max{}, tol{};
  bool quiet = false, version = false;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &input, "", "audio file to split");
  base::addDuration(flags, "max", &max, 5min, "maximum segment length");
  base::addDuration(flags, "tolerance", &tol, {},
                    "tolerance for length (without it, a fifth of -max)");
  base::addString(flags, "out", &outDir, "", "directory for segments");
  base::addBool(flags, "quiet", &quiet, false, "show no progress bar");
  base::addBool(flags, "version", &version, false, "print the version and exit");
  if (base::asksForCompletion(args))
    return base::printCompletion(flags, "chopwave", args, out, err);
  const base::FlagParse parsed = base::parseFlags(flags, args, err);
  if (parsed.exitStatus) return *parsed.exitStatus;
  if (version) {
    out << base::versionText("chopwave") << '\n' << std::flush;
    return out ? 0 : 1;
  }
  if (!isGiven(parsed, "tolerance")) tol = defaultTolerance(max);
  if (const auto problem = lengthProblem(max, tol); !problem.empty()) {
    err << problem << '\n';
    base::printUsage(flags, err);
    return 2;
  }
  if (input.empty()) {
    base::printUsage(flags, err);
    return 1;
  }
  if (outDir.empty()) outDir = defaultOutDir(input);
  const auto made = base::makeDirsNoted(outDir);
  if (!made) {
    err << "failed to create output dir: " << made.error().message << '\n';
    return 1;
  }
  base::ProgressBar bar = base::startProgress(errIsTerminal && !quiet ? &err : nullptr, "input", 0,
                                              base::ProgressCount::Bytes);
  const auto segs = splitting::SplitFile(input, outDir, max, tol, err, &bar);
  base::clearProgress(bar);
  if (!segs) {
    base::removeEmptyFolders(*made);
    err << "split failed: " << segs.error().message << '\n';
    return 1;
  }
  // What a longer run into this folder left: parts the listing would not name.
  base::removeNumberedAbove(outDir, splitting::kPartNames, static_cast<int64_t>(segs->size()));
  for (const splitting::Segment& s : *segs) {
    out << s.Path << '\t' << base::durationText(s.Start) << " - " << base::durationText(s.End)
        << '\n';
  }
  out << std::flush;
  return out ? 0 : 1;
}

}  // namespace chopwave
