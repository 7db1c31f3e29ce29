#include "cmd/chopwave/command_line.h"

#include <ostream>

#include "cmd/chopwave/output_dir.h"
#include "internal/base/cli/numbered_names.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/s3/remote_file.h"
#include "internal/splitting/split.h"

namespace chopwave {

using namespace std::chrono_literals;

namespace {

// A part shorter than a second holds no useful speech, and a -max of a few
// frames would write a file per frame.
constexpr base::Duration kShortestMax = 1s;

// Lengths that would cut a part at nearly every frame are refused as a
// command-line problem, before the input is opened.
base::Result<void> checkLengths(base::Duration max, base::Duration tol) {
  if (max < kShortestMax) {
    return base::invalidValue(base::DashStyle::Single, "max", base::durationText(max),
                              "must be at least " + base::durationText(kShortestMax));
  }
  if (splitting::lengthFault(max, tol) == splitting::LengthFault::Tolerance) {
    return base::invalidValue(
        base::DashStyle::Single, "tolerance", base::durationText(tol),
        "must be at least 0s and less than -max (" + base::durationText(max) + ")");
  }
  return {};
}

// Without -tolerance, a part may run a fifth of -max over it: the 1m0s of
// the default -max, and a tolerance below any -max given.
base::Duration defaultTolerance(base::Duration max) { return max / 5; }

// Splits the input into outDir, lists the parts on out. An input kept in a
// bucket (s3://bucket/key) is fetched first, and its parts go by default
// beside where the program runs, named after the key.
base::Result<int> split(std::string input, std::string outDir, base::Duration max,
                        base::Duration tol, const base::CommandLine& line, bool progress) {
  const bool remoteInput = s3::isObjectUrl(input);
  if (outDir.empty())
    outDir = defaultOutDir(remoteInput ? std::string(base::baseName(input)) : input);
  s3::RemoteFiles remote(base::tempFolder(), {{}, base::reportLinesTo(line.err)});
  TRY_VOID(remote.fetch(input));
  const auto made = base::makeDirsNoted(outDir);
  if (!made) return base::wrap("failed to create output dir", made.error());
  base::ProgressBar bar =
      base::startProgress(progress ? &line.err : nullptr, "input", 0, base::ProgressCount::Bytes);
  const auto segs = splitting::SplitFile(input, outDir, max, tol, line.err, &bar);
  base::clearProgress(bar);
  if (!segs) {
    base::removeEmptyFolders(*made);
    return base::wrap("split failed", segs.error());
  }
  // What a longer run into this folder left: parts the listing would not name.
  base::removeNumberedAbove(outDir, splitting::kPartNames, static_cast<int64_t>(segs->size()));
  for (const splitting::Segment& s : *segs) {
    line.out << s.Path << '\t' << base::durationText(s.Start) << " - " << base::durationText(s.End)
             << '\n';
  }
  line.out << std::flush;
  return line.out ? 0 : 1;
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  std::string input, outDir;
  base::Duration max{}, tol{};
  bool quiet = false;
  base::ProgramSpec spec{.name = "chopwave"};
  base::addString(spec.options, "input", &input, "", "audio file to split");
  base::addDuration(spec.options, "max", &max, 5min, "maximum segment length");
  base::addDuration(spec.options, "tolerance", &tol, {},
                    "tolerance for length (without it, a fifth of -max)");
  base::addString(spec.options, "out", &outDir, "", "directory for segments");
  base::addBool(spec.options, "quiet", &quiet, false, "show no progress bar");
  base::markRequired(spec.options, "input");
  spec.check = [&] {
    if (!base::isGiven(spec.options, "tolerance")) tol = defaultTolerance(max);
    return checkLengths(max, tol);
  };
  spec.run = [&] { return split(input, outDir, max, tol, line, line.errIsTerminal && !quiet); };
  return base::runProgram(spec, line);
}

}  // namespace chopwave
