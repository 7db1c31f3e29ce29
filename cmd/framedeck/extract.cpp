#include "cmd/framedeck/extract.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

#include "internal/base/core/media_input.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/media/media_tool.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/interrupt.h"

namespace framedeck {
namespace {

// Reads ffmpeg's progress report line by line, a byte at a time: it writes
// a short block twice a second, which a larger read would wait beyond.
// Each block holds a line "frame=<frames written>". Stops early, with the
// reason, when the run is interrupted or the frames' disk has no more than
// keepFree bytes left.
base::Result<void> followProgress(base::File& report, const SampledFrames& sampled,
                                  const std::string& frameDir, std::uint64_t keepFree) {
  constexpr std::string_view kFrameKey = "frame=";
  std::string line;
  char c = 0;
  while (true) {
    const auto got = report.read(&c, 1);
    if (!got || *got == 0) return {};
    if (c != '\n') {
      line += c;
      continue;
    }
    if (base::interrupted()) return base::fail("interrupted");
    int64_t frames = 0;
    if (line.starts_with(kFrameKey) &&
        std::from_chars(line.data() + kFrameKey.size(), line.data() + line.size(), frames).ec ==
            std::errc()) {
      sampled(frames);
      const std::uint64_t free = TRY(base::freeSpace(frameDir));
      if (free <= keepFree) {
        return base::fail(
            fmt::format("stopped after {} frames: the disk of {} has {} MiB left, and sampling "
                        "keeps {} MiB free",
                        frames, frameDir, free >> 20, keepFree >> 20));
      }
    }
    line.clear();
  }
}

}  // namespace

std::string framePattern(const std::string& outDir) {
  std::string dir;
  for (char c : outDir) {
    dir += c;
    if (c == '%') dir += '%';
  }
  return base::fileArgument(base::joinPath(dir, "frame_%06d.png"));
}

base::Result<std::string> makeFrameFolder(const std::string& outDir) {
  return base::makeUniqueFolder(base::joinPath(outDir, "frames-"));
}

std::string samplingFilter(int64_t fps) {
  // Keeps the first frame at or after each tick of 1/fps second from the
  // first frame, stamped with the tick's number; a tick without a frame of its own (a still
  // stretch, or a gap a crafted file claims) gets no file at all.
  return fmt::format(
      "select='isnan(prev_selected_t)+gt(floor((t-start_t)*{0}),floor((prev_selected_t-start_t)*{0}"
      "))',"
      "settb=1/{0},setpts=floor((T-STARTT)*{0})",
      fps);
}

std::vector<std::string> extractArguments(const std::string& video, const std::string& frameDir,
                                          int64_t fps) {
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error",
                                   "-nostats",     "-progress", "pipe:1"};
  std::ranges::copy(base::mediaInputArguments(video), std::back_inserter(args));
  args.insert(args.end(), {"-vf", samplingFilter(fps), "-fps_mode", "passthrough", "-enc_time_base",
                           "1/" + std::to_string(fps), "-frame_pts", "1", framePattern(frameDir)});
  return args;
}

base::Result<void> extractFrames(const std::string& video, const std::string& frameDir, int64_t fps,
                                 std::uint64_t keepFree, const SampledFrames& sampled) {
  const base::MediaTool ffmpeg = TRY(base::findMediaTool("ffmpeg"));
  base::ProcessStream stream =
      TRY(base::startMediaTool(ffmpeg, extractArguments(video, frameDir, fps)));
  // The stream, going, stops ffmpeg.
  TRY_VOID(followProgress(stream.output, sampled, frameDir, keepFree));
  if (base::interrupted()) return base::fail("interrupted");
  // The report names ffmpeg itself: "ffmpeg failed: <failureText>".
  const base::ChildRun run = base::finishProcessStream(stream);
  if (!run.error) return {};
  return base::fail(base::failureText(run));
}

int64_t expectedFrames(const std::string& video, int64_t fps) {
  const auto ffprobe = base::findMediaTool("ffprobe");
  if (!ffprobe) return 0;
  std::vector<std::string> args = {"-v",
                                   "error",
                                   "-show_entries",
                                   "format=duration",
                                   "-of",
                                   "default=noprint_wrappers=1:nokey=1"};
  std::ranges::copy(base::mediaInputArguments(video), std::back_inserter(args));
  const auto probe = base::runMediaTool(*ffprobe, args);
  const std::string_view text = probe ? base::trimSpace(*probe) : "";
  double seconds = 0;
  if (!probe ||
      std::from_chars(text.data(), text.data() + text.size(), seconds).ec != std::errc() ||
      !(seconds > 0) || seconds * static_cast<double>(fps) > 1e15) {
    return 0;
  }
  return static_cast<int64_t>(std::ceil(seconds * static_cast<double>(fps)));
}

}  // namespace framedeck
