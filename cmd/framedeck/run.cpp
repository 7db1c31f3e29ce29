#include "cmd/framedeck/run.h"

#include <algorithm>
#include <ostream>

#include "cmd/framedeck/extract.h"
#include "cmd/framedeck/frames.h"
#include "cmd/framedeck/slides.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/core/error.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/dir_listing.h"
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

// Takes away the run's own frame folder with every frame ffmpeg wrote in it.
void removeFrameFolder(const std::string& frameDir) {
  if (const auto names = base::listDir(frameDir)) {
    for (const std::string& name : *names) (void)base::removeFile(base::joinPath(frameDir, name));
  }
  (void)base::removeEmptyFolder(frameDir);
}

// What sampling leaves free on the frames' disk: room for the slides and
// for the other programs at work, well above a frame or two of any size.
constexpr std::uint64_t kKeptFreeBytes = std::uint64_t{256} << 20;

// Has ffmpeg sample the frames into frameDir, with a bar over the frames
// sampled.
base::Result<void> sampleFrames(const std::string& input, const std::string& frameDir, int64_t fps,
                                std::ostream& err, bool progressBar) {
  base::ProgressBar bar = base::startProgress(progressBar ? &err : nullptr, "sampling",
                                              progressBar ? expectedFrames(input, fps) : 0);
  base::updateProgress(bar, 0);
  auto sampled = extractFrames(input, frameDir, fps, kKeptFreeBytes, [&](int64_t frames) {
    if (bar.total > 0) bar.total = std::max(bar.total, frames);  // an estimate, passed
    base::updateProgress(bar, frames);
  });
  base::clearProgress(bar);
  return sampled;
}

// Samples the frames into frameDir, keeps one image per slide in outDir
// and prints the listing. Returns the exit status.
int makeSlides(const std::string& input, const std::string& frameDir, const std::string& outDir,
               const DetectionOptions& options, std::ostream& out, std::ostream& err,
               bool progressBar) {
  if (const auto sampled = sampleFrames(input, frameDir, options.fps, err, progressBar); !sampled) {
    if (base::interrupted()) return 1;  // the user knows why
    err << "ffmpeg failed: " << sampled.error().message << '\n';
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
  auto segments =
      detectSegments(*files, options, [&](size_t index, Image& into) -> base::Result<void> {
        if (base::interrupted()) return base::fail("interrupted");
        base::updateProgress(bar, static_cast<int64_t>(index));
        return loadImageInto((*files)[index], into, fileBytes);
      });
  base::clearProgress(bar);
  if (!segments) {
    if (base::interrupted()) return 1;
    err << segments.error().message << '\n';
    return 1;
  }
  if (const auto kept = keepSlideImages(*files, *segments, outDir); !kept) {
    err << kept.error().message << '\n';
    return 1;
  }
  placeOnTicks(*segments, frameTicks(*files));
  return printListing(formatListing(*segments, outDir, options.fps), out, err) ? 0 : 1;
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
  const auto frameDir = makeFrameFolder(outDir);
  if (!frameDir) {
    err << "failed to create output dir: " << frameDir.error().message << '\n';
    base::removeEmptyFolders(*made);
    return 1;
  }
  const int status = makeSlides(input, *frameDir, outDir, options, out, err, progressBar);
  if (base::interrupted()) {
    // Stopped by the user, who wants nothing of it.
    removeFrameFolder(*frameDir);
    base::removeEmptyFolders(*made);
    return 1;
  }
  // Removed when empty, after a success or a failure before any frame;
  // frames that a failure leaves stay there for a look.
  if (!base::removeEmptyFolder(*frameDir) && status != 0) {
    err << "frames kept in " << *frameDir << '\n';
  }
  // A failed run leaves no folder of its own making with nothing in it.
  if (status != 0) base::removeEmptyFolders(*made);
  return status;
}

}  // namespace framedeck
