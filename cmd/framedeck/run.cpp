#include "cmd/framedeck/run.h"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>

#include "cmd/framedeck/detect.h"
#include "cmd/framedeck/extract.h"
#include "cmd/framedeck/frames.h"
#include "cmd/framedeck/slides.h"
#include "internal/base/files.h"
#include "internal/base/flags.h"

namespace framedeck {
namespace {

struct rangeRule {
  const char* name;
  int64_t value;
  int64_t minimum;
};

// Frame times divide by -fps, and the pass needs a window and a change
// count that are not negative.
bool checkRanges(const base::FlagSet& flags, const DetectionOptions& options) {
  const rangeRule rules[] = {{"fps", options.fps, 1},
                             {"video-changes", options.videoChanges, 0},
                             {"video-window", options.videoWindow, 0}};
  for (const rangeRule& rule : rules) {
    if (rule.value < rule.minimum) {
      std::cerr << fmt::format("invalid value \"{}\" for flag -{}: must be at least {}\n",
                               rule.value, rule.name, rule.minimum);
      base::printUsage(flags, std::cerr);
      return false;
    }
  }
  return true;
}

// Extracts the frames into frameDir, keeps one image per slide in outDir
// and prints the listing. Returns the exit status.
int makeSlides(const std::string& input, const std::string& frameDir, const std::string& outDir,
               const DetectionOptions& options) {
  if (const auto extracted = extractFrames(input, frameDir, options.fps); !extracted) {
    std::cerr << "ffmpeg failed: " << extracted.error().message << '\n';
    return 1;
  }
  const auto files = listFrames(frameDir);
  if (!files) {
    std::cerr << "glob failed: " << files.error().message << '\n';
    return 1;
  }
  if (files->empty()) {
    std::cerr << "no frames extracted";
    return 1;
  }
  std::string fileBytes;
  const auto segments = detectSegments(*files, options, [&](size_t index, Image& into) {
    return loadImageInto((*files)[index], into, fileBytes);
  });
  if (!segments) {
    std::cerr << segments.error().message << '\n';
    return 1;
  }
  keepSlideImages(*files, *segments, outDir);
  const std::string listing = formatListing(*segments, outDir, options.fps);
  if (const auto written = base::writeAll(STDOUT_FILENO, listing, "standard output"); !written) {
    std::cerr << "write listing: " << written.error().message << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, const std::string& program) {
  std::string input, outDir;
  DetectionOptions options;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &input, "", "video file");
  base::addString(flags, "out", &outDir, "slides", "directory for slide images");
  base::addInt(flags, "fps", &options.fps, 1, "frames per second");
  base::addFloat(flags, "threshold", &options.threshold, 0.99, "similarity threshold");
  base::addInt(flags, "video-changes", &options.videoChanges, 5, "changes to trigger video mode");
  base::addInt(flags, "video-window", &options.videoWindow, 15,
               "window in seconds for video detection");
  if (const auto parsed = base::parseFlags(flags, args, std::cerr); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (!checkRanges(flags, options)) return 2;
  if (input.empty()) {
    base::printUsage(flags, std::cerr);
    return 1;
  }

  const auto frameDir = makeFrameFolder(outDir);
  if (!frameDir) {
    std::cerr << "ffmpeg failed: " << frameDir.error().message << '\n';
    return 1;
  }
  const int status = makeSlides(input, *frameDir, outDir, options);
  // Removed when empty, after a success or a failure before any frame;
  // frames that a failure leaves stay there for a look.
  if (::rmdir(frameDir->c_str()) != 0 && status != 0) {
    std::cerr << "frames kept in " << *frameDir << '\n';
  }
  return status;
}

}  // namespace framedeck
