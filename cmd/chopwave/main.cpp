// chopwave: cuts a WAV or MP3 file into WAV parts of about a given length,
// cutting in pauses where it can, and lists the parts with their times.
#include <fmt/format.h>

#include <iostream>
#include <string>
#include <vector>

#include "cmd/chopwave/output_dir.h"
#include "internal/base/duration.h"
#include "internal/base/files.h"
#include "internal/base/flags.h"
#include "internal/base/text.h"
#include "internal/chopwave/split.h"

namespace {

using namespace std::chrono_literals;

// Lengths that would cut a part at nearly every frame are refused as a
// command-line problem, before the input is opened.
std::string lengthProblem(base::Duration max, base::Duration tol) {
  switch (chopwave::lengthFault(max, tol)) {
    case chopwave::LengthFault::MaxLen:
      return fmt::format("invalid value {} for flag -max: must be greater than 0s",
                         base::quote(base::durationText(max)));
    case chopwave::LengthFault::Tolerance:
      return fmt::format(
          "invalid value {} for flag -tolerance: must be at least 0s and less than -max ({})",
          base::quote(base::durationText(tol)), base::durationText(max));
    case chopwave::LengthFault::None:
      break;
  }
  return "";
}

int run(const std::vector<std::string>& args, const std::string& program) {
  std::string input, outDir;
  base::Duration max{}, tol{};
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &input, "", "audio file to split");
  base::addDuration(flags, "max", &max, 5min, "maximum segment length");
  base::addDuration(flags, "tolerance", &tol, 1min, "tolerance for length");
  base::addString(flags, "out", &outDir, "", "directory for segments");
  if (const auto parsed = base::parseFlags(flags, args, std::cerr); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (const auto problem = lengthProblem(max, tol); !problem.empty()) {
    std::cerr << problem << '\n';
    base::printUsage(flags, std::cerr);
    return 2;
  }
  if (input.empty()) {
    base::printUsage(flags, std::cerr);
    return 1;
  }
  if (outDir.empty()) outDir = chopwave::defaultOutDir(input);
  if (const auto made = base::makeDirs(outDir); !made) {
    std::cerr << "failed to create output dir: " << made.error().message << '\n';
    return 1;
  }
  const auto segs = chopwave::SplitFile(input, outDir, max, tol);
  if (!segs) {
    std::cerr << "split failed: " << segs.error().message << '\n';
    return 1;
  }
  for (const chopwave::Segment& s : *segs) {
    std::cout << s.Path << '\t' << base::durationText(s.Start) << " - " << base::durationText(s.End)
              << '\n';
  }
  std::cout << std::flush;
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
