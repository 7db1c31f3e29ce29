#include "cmd/framedeck/command_line.h"

#include <fmt/format.h>

#include <ostream>

#include "cmd/framedeck/run.h"
#include "internal/base/cli/completion.h"
#include "internal/base/cli/flags.h"
#include "internal/base/cli/version.h"

namespace framedeck {
namespace {

struct rangeRule {
  const char* name;
  int64_t value;
  int64_t minimum;
};

// Frame times divide by -fps, and the pass needs a window and a change
// count that are not negative.
bool checkRanges(const base::FlagSet& flags, const DetectionOptions& options, std::ostream& err) {
  const rangeRule rules[] = {{"fps", options.fps, 1},
                             {"video-changes", options.videoChanges, 0},
                             {"video-window", options.videoWindow, 0}};
  for (const rangeRule& rule : rules) {
    if (rule.value < rule.minimum) {
      err << fmt::format("invalid value \"{}\" for flag -{}: must be at least {}\n", rule.value,
                         rule.name, rule.minimum);
      base::printUsage(flags, err);
      return false;
    }
  }
  return true;
}

}  // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, bool errIsTerminal) {
  std::string input, outDir;
  DetectionOptions options;
  bool quiet = false, version = false;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &input, "", "video file");
  base::addString(flags, "out", &outDir, "slides", "directory for slide images");
  base::addInt(flags, "fps", &options.fps, 1, "frames per second");
  base::addFloat(flags, "threshold", &options.threshold, 0.99, "similarity threshold");
  base::addInt(flags, "video-changes", &options.videoChanges, 5, "changes to trigger video mode");
  base::addInt(flags, "video-window", &options.videoWindow, 15,
               "window in seconds for video detection");
  base::addBool(flags, "quiet", &quiet, false, "show no progress bar");
  base::addBool(flags, "version", &version, false, "print the version and exit");
  if (base::asksForCompletion(args)) {
    return base::printCompletion(flags, "framedeck", args, out, err);
  }
  if (const auto parsed = base::parseFlags(flags, args, err); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (version) {
    out << base::versionText("framedeck") << '\n' << std::flush;
    return out ? 0 : 1;
  }
  if (!checkRanges(flags, options, err)) return 2;
  if (input.empty()) {
    base::printUsage(flags, err);
    return 1;
  }
  return run(input, outDir, options, out, err, errIsTerminal && !quiet);
}

}  // namespace framedeck
