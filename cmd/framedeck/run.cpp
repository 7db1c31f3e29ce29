#include "cmd/framedeck/run.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "cmd/framedeck/frame_stream.h"
#include "cmd/framedeck/slides.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/core/error.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/interrupt.h"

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

// The input as ffmpeg will read it: a folder, or a file that cannot be
// opened, fails before anything is made or started. A device or a pipe is
// left to ffmpeg, since opening a pipe here would wait for its writer.
base::Result<void> checkInput(const std::string& input) {
  switch (base::pathKind(input)) {
    case base::PathKind::Folder:
      return base::fail("open " + input + ": is a directory");
    case base::PathKind::Other:
      return {};
    case base::PathKind::None:
    case base::PathKind::Regular:
      break;
  }
  if (auto opened = base::openFile(input, base::OpenMode::Read); !opened) {
    return std::unexpected(opened.error());
  }
  return {};
}

// Streams the frames from ffmpeg through the detection pass, with a bar
// over the frames compared, each slide's frame written into the run's
// folder as the pass keeps it; then puts the slides in place and prints the
// listing. Returns the exit status.
int makeSlides(const std::string& input, const SlideFolder& slides, const DetectionOptions& options,
               std::ostream& out, std::ostream& err, bool progressBar) {
  base::ProgressBar bar = base::startProgress(progressBar ? &err : nullptr, "frames",
                                              progressBar ? expectedFrames(input, options.fps) : 0);
  base::updateProgress(bar, 0);
  std::optional<base::Error> slideError;  // the pass's own failure, not ffmpeg's
  SegmentDetector detector(options, {.keep =
                                         [&](int64_t n, const Image& frame) {
                                           auto written = writeSlide(slides, n, frame);
                                           if (!written) slideError = written.error();
                                           return written;
                                         },
                                     .drop = [&](int64_t n) { dropSlide(slides, n); }});
  std::vector<int64_t> ticks;
  const auto streamed = streamFrames(input, options.fps, [&](int64_t tick, Image& frame) {
    ticks.push_back(tick);
    const auto frames = static_cast<int64_t>(ticks.size());
    if (bar.total > 0) bar.total = std::max(bar.total, frames);  // an estimate, passed
    base::updateProgress(bar, frames);
    return detector.add(frame);
  });
  base::clearProgress(bar);
  if (!streamed) {
    if (base::interrupted()) return 1;  // the user knows why
    if (slideError) {
      err << slideError->message << '\n';
    } else {
      err << "ffmpeg failed: " << streamed.error().message << '\n';
    }
    return 1;
  }
  if (ticks.empty()) {
    err << "no frames extracted";
    return 1;
  }
  auto segments = detector.finish();
  if (!segments) {
    err << segments.error().message << '\n';
    return 1;
  }
  const int64_t slideCount = std::ranges::count(*segments, false, &segment::isVideo);
  if (const auto placed = placeSlides(slides, slideCount); !placed) {
    err << placed.error().message << '\n';
    return 1;
  }
  placeOnTicks(*segments, ticks);
  return printListing(formatListing(*segments, slides.outDir, options.fps), out, err) ? 0 : 1;
}

}  // namespace

int run(const std::string& input, const std::string& outDir, const DetectionOptions& options,
        std::ostream& out, std::ostream& err, bool progressBar) {
  if (const auto readable = checkInput(input); !readable) {
    err << "failed to read input: " << readable.error().message << '\n';
    return 1;
  }
  const auto made = base::makeDirsNoted(outDir);
  if (!made) {
    err << "failed to create output dir: " << made.error().message << '\n';
    return 1;
  }
  const auto slides = makeSlideFolder(outDir);
  if (!slides) {
    err << "failed to create output dir: " << slides.error().message << '\n';
    base::removeEmptyFolders(*made);
    return 1;
  }
  const int status = makeSlides(input, *slides, options, out, err, progressBar);
  // Whatever the run's folder still holds is of no use: the slides of a
  // success are in place, and a failure or Ctrl-C keeps nothing.
  removeSlideFolder(*slides);
  // A failed or stopped run leaves no folder of its own making with
  // nothing in it.
  if (status == 0 && !base::interrupted()) return 0;
  base::removeEmptyFolders(*made);
  return 1;
}

}  // namespace framedeck
