#include "cmd/framedeck/run.h"

#include <ostream>

#include "cmd/framedeck/extract.h"
#include "cmd/framedeck/frames.h"
#include "cmd/framedeck/slides.h"
#include "internal/base/error.h"
#include "internal/base/files.h"
#include "internal/base/progress_bar.h"

namespace framedeck {
namespace {

bool printListing(const std::string& listing, std::ostream& out, std::ostream& err) {
  // A stream says only that it failed; the write that failed left its reason.
  errno = 0;
  out << listing << std::flush;
  if (out) return true;
  err << "write listing: write standard output: " << base::systemErrorText(errno ? errno : EIO)
      << '\n';
  return false;
}

// Extracts the frames into frameDir, keeps one image per slide in outDir
// and prints the listing. Returns the exit status.
int makeSlides(const std::string& input, const std::string& frameDir, const std::string& outDir,
               const DetectionOptions& options, std::ostream& out, std::ostream& err,
               bool progressBar) {
  if (const auto extracted = extractFrames(input, frameDir, options.fps); !extracted) {
    err << "ffmpeg failed: " << extracted.error().message << '\n';
    return 1;
  }
  const auto files = listFrames(frameDir);
  if (!files) {
    err << "glob failed: " << files.error().message << '\n';
    return 1;
  }
  if (files->empty()) {
    err << "no frames extracted";
    return 1;
  }
  std::string fileBytes;
  base::ProgressBar bar = base::startProgress(progressBar ? &err : nullptr, "frames",
                                              static_cast<int64_t>(files->size()));
  const auto segments = detectSegments(*files, options, [&](size_t index, Image& into) {
    base::updateProgress(bar, static_cast<int64_t>(index));
    return loadImageInto((*files)[index], into, fileBytes);
  });
  base::clearProgress(bar);
  if (!segments) {
    err << segments.error().message << '\n';
    return 1;
  }
  keepSlideImages(*files, *segments, outDir);
  return printListing(formatListing(*segments, outDir, options.fps), out, err) ? 0 : 1;
}

}  // namespace

int run(const std::string& input, const std::string& outDir, const DetectionOptions& options,
        std::ostream& out, std::ostream& err, bool progressBar) {
  const auto frameDir = makeFrameFolder(outDir);
  if (!frameDir) {
    err << "ffmpeg failed: " << frameDir.error().message << '\n';
    return 1;
  }
  const int status = makeSlides(input, *frameDir, outDir, options, out, err, progressBar);
  // Removed when empty, after a success or a failure before any frame;
  // frames that a failure leaves stay there for a look.
  if (!base::removeEmptyFolder(*frameDir) && status != 0) {
    err << "frames kept in " << *frameDir << '\n';
  }
  return status;
}

}  // namespace framedeck
