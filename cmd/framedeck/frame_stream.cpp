#include "cmd/framedeck/frame_stream.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "internal/base/core/checked_math.h"
#include "internal/base/core/media_input.h"
#include "internal/base/core/text.h"
#include "internal/base/media/media_tool.h"
#include "internal/base/platform/interrupt.h"

namespace framedeck {
namespace {

// Frames are bounded: 8192 x 8192 pixels covers every video frame size in
// use (8K is 7680 x 4320), and a broken header cannot make the reader
// allocate more.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// The metadata filter prints "frame:<n> pts:<tick> pts_time:<t>" and then
// each entry of the frame's metadata, so one entry is added to print.
constexpr std::string_view kStampFilters =
    ",metadata=mode=add:key=tick:value=1,metadata=mode=print:file=pipe\\\\:2:direct=1";
constexpr std::string_view kStampLine = "frame:";
constexpr std::string_view kStampEntry = "tick=1";
constexpr std::string_view kPtsKey = " pts:";

bool isStamp(std::string_view line) { return line.starts_with(kStampLine) || line == kStampEntry; }

// Fills buffer from the stream; false when it ends first.
base::Result<bool> readFull(base::File& stream, uint8_t* buffer, size_t size) {
  while (size > 0) {
    const size_t got = TRY(stream.read(buffer, size));
    if (got == 0) return false;
    buffer += got;
    size -= got;
  }
  return true;
}

bool isHeaderBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A header number after blanks; the one blank after it is consumed too.
base::Result<int64_t> headerNumber(base::File& stream) {
  char c = ' ';
  while (isHeaderBlank(c)) {
    if (TRY(stream.read(&c, 1)) == 0) return base::fail("ppm: header cut short");
  }
  int64_t number = 0;
  size_t digits = 0;
  while (!isHeaderBlank(c)) {
    if (c < '0' || c > '9' || ++digits > 9) return base::fail("ppm: bad header");
    number = number * 10 + (c - '0');
    if (TRY(stream.read(&c, 1)) == 0) return base::fail("ppm: header cut short");
  }
  return number;
}

}  // namespace

std::string samplingFilter(int64_t fps) {
  // Keeps the first frame at or after each tick of 1/fps second from the
  // first frame, stamped with the tick's number; a tick without a frame of its own (a still
  // stretch, or a gap a crafted file claims) gets no frame at all.
  return fmt::format(
      "select='isnan(prev_selected_t)+gt(floor((t-start_t)*{0}),floor((prev_selected_t-start_t)*{0}"
      "))',"
      "settb=1/{0},setpts=floor((T-STARTT)*{0})",
      fps);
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

std::vector<std::string> streamArguments(const std::string& video, int64_t fps) {
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostats"};
  std::ranges::copy(base::mediaInputArguments(video), std::back_inserter(args));
  args.insert(args.end(), {"-vf", samplingFilter(fps) + std::string(kStampFilters), "-fps_mode",
                           "passthrough", "-enc_time_base", "1/" + std::to_string(fps), "-c:v",
                           "ppm", "-f", "image2pipe", "pipe:1"});
  return args;
}

base::Result<bool> readPpmFrame(base::File& stream, Image& image) {
  char magic[2] = {};
  const size_t got = TRY(stream.read(magic, 1));
  if (got == 0) return false;
  if (TRY(stream.read(magic + 1, 1)) == 0 || magic[0] != 'P' || magic[1] != '6') {
    return base::fail("ppm: not a P6 image");
  }
  const int64_t width = TRY(headerNumber(stream));
  const int64_t height = TRY(headerNumber(stream));
  const int64_t maxValue = TRY(headerNumber(stream));
  if (maxValue != 255) return base::fail("ppm: samples are not 8 bits");
  const auto pixels = base::checkedMul(width, height);
  if (!pixels || *pixels > kMaxPixels) {
    return base::fail("ppm: image too large: " + std::to_string(width) + "x" +
                      std::to_string(height));
  }
  image.bounds = {0, 0, static_cast<int>(width), static_cast<int>(height)};
  image.rgb8.resize(static_cast<size_t>(*pixels) * 3);
  if (!TRY(readFull(stream, image.rgb8.data(), image.rgb8.size()))) {
    return base::fail("ppm: image cut short");
  }
  return true;
}

void takeStamps(std::string_view text, size_t& offset, std::deque<int64_t>& ticks) {
  for (size_t end = text.find('\n', offset); end != std::string_view::npos;
       end = text.find('\n', offset)) {
    const std::string_view line = text.substr(offset, end - offset);
    offset = end + 1;
    if (!line.starts_with(kStampLine)) continue;
    const size_t at = line.find(kPtsKey);
    if (at == std::string_view::npos) continue;
    int64_t tick = 0;
    if (std::from_chars(line.data() + at + kPtsKey.size(), line.data() + line.size(), tick).ec ==
        std::errc()) {
      ticks.push_back(tick);
    }
  }
}

std::string withoutStamps(std::string_view said) {
  std::string kept;
  while (!said.empty()) {
    const size_t end = said.find('\n');
    const std::string_view line =
        said.substr(0, end == std::string_view::npos ? said.size() : end + 1);
    said.remove_prefix(line.size());
    if (!isStamp(base::trimBlanks(line))) kept += line;
  }
  return kept;
}

base::Result<void> streamFrames(const std::string& video, int64_t fps, const FrameSink& sink) {
  const base::MediaTool ffmpeg = TRY(base::findMediaTool("ffmpeg"));
  // The stream, going, stops ffmpeg.
  base::ProcessStream stream = TRY(base::startMediaTool(ffmpeg, streamArguments(video, fps)));
  std::string said;
  size_t saidRead = 0, stampsTaken = 0;
  std::deque<int64_t> ticks;
  std::optional<int64_t> firstTick;
  // The sampling chain can stamp two frames with one tick (its select and
  // its setpts round the time apart): the later frame stands for the tick,
  // as the frame file named by it would, so each frame waits for the next.
  Image frame, pending;
  std::optional<int64_t> pendingTick;
  char block[4096];
  while (TRY(readPpmFrame(stream.output, frame))) {
    if (base::interrupted()) return base::fail("interrupted");
    while (ticks.empty()) {
      const size_t got = TRY(stream.errors.readAt(block, sizeof block, saidRead));
      if (got == 0) return base::fail("ffmpeg sent a frame without its time");
      said.append(block, got);
      saidRead += got;
      takeStamps(said, stampsTaken, ticks);
      said.erase(0, stampsTaken);
      stampsTaken = 0;
    }
    const int64_t tick = ticks.front();
    ticks.pop_front();
    if (!firstTick) firstTick = tick;
    if (pendingTick && *pendingTick != tick - *firstTick) TRY_VOID(sink(*pendingTick, pending));
    pendingTick = tick - *firstTick;
    std::swap(pending, frame);
  }
  if (pendingTick && !base::interrupted()) TRY_VOID(sink(*pendingTick, pending));
  if (base::interrupted()) return base::fail("interrupted");
  base::ChildRun run = base::finishProcessStream(stream);
  if (!run.error) return {};
  run.output = withoutStamps(run.output);
  return base::fail(base::failureText(run));
}

}  // namespace framedeck
