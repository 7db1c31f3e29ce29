/*
 * Declares framedeck's options, checks their ranges and starts the run. Parsed values land in the
 * local variables of runCommandLine through the pointers registered here, and the check and run
 * callbacks read them by reference, so those locals must outlive the call to runProgram.
 */
#include "cmd/framedeck/command_line.h"

#include <string>

#include "cmd/framedeck/run.h"

namespace framedeck {
namespace {

// Frame times divide by -fps, and the pass needs a window and a change
// count that are not negative.
base::Result<void> checkRanges(const DetectionOptions& options) {
  const struct {
    const char* name;
    int64_t value;
    int64_t minimum;
  } rules[] = {{"fps", options.fps, 1},
               {"video-changes", options.videoChanges, 0},
               {"video-window", options.videoWindow, 0}};
  // The first broken rule in table order is the one reported: with -fps=0 and -video-window=-1 the
  // message names only -fps, saying it must be at least 1.
  for (const auto& rule : rules) {
    if (rule.value < rule.minimum) {
      return base::invalidValue(base::DashStyle::Single, rule.name, std::to_string(rule.value),
                                "must be at least " + std::to_string(rule.minimum));
    }
  }
  return {};
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  std::string input, outDir;
  DetectionOptions options;
  bool quiet = false;
  base::ProgramSpec spec{.name = "framedeck"};
  base::addString(spec.options, "input", &input, "", "video file");
  base::addString(spec.options, "out", &outDir, "slides", "directory for slide images");
  base::addInt(spec.options, "fps", &options.fps, 1, "frames per second");
  base::addFloat(spec.options, "threshold", &options.threshold, 0.99, "similarity threshold");
  base::addInt(spec.options, "video-changes", &options.videoChanges, 5,
               "changes to trigger video mode");
  base::addInt(spec.options, "video-window", &options.videoWindow, 15,
               "window in seconds for video detection");
  base::addBool(spec.options, "quiet", &quiet, false, "show no progress bar");
  base::markRequired(spec.options, "input");
  spec.check = [&] { return checkRanges(options); };
  spec.run = [&] {
    // The progress bar needs both a terminal on the error stream and no -quiet, so redirected
    // output stays free of it.
    return run(input, outDir, options, line.out, line.err, line.errIsTerminal && !quiet);
  };
  return base::runProgram(spec, line);
}

}  // namespace framedeck
