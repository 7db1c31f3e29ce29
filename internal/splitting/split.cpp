#include "internal/splitting/split.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>

#include "internal/audio/mp3_reader.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/splitting/cutter.h"
#include "internal/splitting/ffmpeg_reader.h"
#include "internal/splitting/part_copier.h"
#include "internal/splitting/part_writer.h"
#include "internal/splitting/quiet.h"
#include "internal/splitting/wav_frames.h"
#include "internal/splitting/wav_reader.h"

namespace splitting {
namespace {

// The opened input and its decoder: the WAV reader, the MP3 decoder when
// mp3 is set, or ffmpeg when ffmpeg is.
struct Input {
  std::string path;
  std::unique_ptr<base::File> file;  // where the MP3 decoder finds it, however Input moves
  WavData wav;
  std::optional<audio::Mp3Decoder> mp3;
  std::optional<FfmpegDecoder> ffmpeg;

  const audio::AudioFormat& format() const {
    if (ffmpeg) return ffmpeg->wav.format;
    return mp3 ? mp3->format : wav.format;
  }
};

void warnOfGap(std::ostream& warnings, const std::string& path, const audio::Mp3Gap& gap,
               int64_t rate) {
  using std::chrono::milliseconds;
  fmt::print(warnings,
             "Warning: Skipped damaged MP3 data in {} at {}: {} of silence in its place\n", path,
             base::durationText(std::chrono::floor<milliseconds>(audio::timeAt(gap.at, rate))),
             base::durationText(std::chrono::round<milliseconds>(audio::timeAt(gap.frames, rate))));
}

base::Result<size_t> readFrames(Input& input, std::span<uint8_t> buffer, std::ostream& warnings,
                                base::ProgressBar* progress) {
  if (input.ffmpeg) return readFfmpegFrames(*input.ffmpeg, buffer);
  if (!input.mp3) return readWavFrames(*input.file, input.wav, buffer);
  const size_t got = audio::readMp3Frames(*input.mp3, buffer);
  if (progress != nullptr && !input.mp3->gaps.empty()) base::clearProgress(*progress);
  for (const audio::Mp3Gap& gap : input.mp3->gaps) {
    warnOfGap(warnings, input.path, gap, input.mp3->format.Rate);
  }
  input.mp3->gaps.clear();
  return got;
}

base::Result<Input> openInput(const std::string& path) {
  // Opened before the extension is looked at: a missing file reports that
  // whatever its name.
  // (TRY inside the braces would leak the members built before it.)
  auto file = std::make_unique<base::File>(TRY(base::openFile(path, base::OpenMode::Read)));
  Input input{.path = path, .file = std::move(file), .wav = {}, .mp3 = {}, .ffmpeg = {}};
  const std::string ext = base::lowerAscii(base::extensionOf(path));
  if (ext == ".mp3") {
    input.mp3 = TRY(audio::openMp3(*input.file));
  } else if (ext == ".wav") {
    input.wav = TRY(readWavHeader(*input.file));
  } else {
    input.ffmpeg = TRY(startFfmpegDecoder(path));
    if (!input.ffmpeg) return base::fail("unsupported audio format: " + ext);
  }
  return input;
}

// About 1 MiB of whole frames is read at a time: large reads and writes,
// little memory.
constexpr size_t kStepBytes = size_t{1} << 20;

// The frames of a block in memory.
struct BlockFrames {
  const uint8_t* bytes;
  size_t frameSize;
  const uint8_t* at(size_t index) const { return bytes + index * frameSize; }
  size_t heldFrom(size_t) const { return 0; }
};

// Skips frames from first up to limit (exclusive) that change nothing but
// the quiet run's length, keeping that length; stops at a quiet frame that
// makes the run a pause. Returns where it stopped.
//
// A pause needs silenceSamples quiet frames in a row, so the frame where
// the current run would become one is looked at first: when it is loud, no
// frame before it can end a pause and the search goes on after it; when it
// is quiet, the frames back to the first loud one tell where the run began.
// In speech that leaves most frames unread.
template <int Bytes, int Channels, typename Frames>
size_t skipQuietRuns(Frames& frames, size_t first, size_t limit, const QuietTest& test,
                     int64_t& silenceCount, int64_t silenceSamples) {
  const auto quiet = [&](size_t i) { return isQuiet<Bytes, Channels != 1>(frames.at(i), test); };
  // How many frames just before i are quiet, looking back no further than
  // from: frame by frame through the frames held together with each.
  const auto quietBack = [&](size_t i, size_t from) {
    size_t k = i;
    while (k > from) {
      const uint8_t* last = frames.at(k - 1);
      const size_t count = k - std::max(from, frames.heldFrom(k - 1));
      size_t run = 0;
      while (run < count && isQuiet<Bytes, Channels != 1>(last - run * frames.frameSize, test)) {
        run++;
      }
      k -= run;
      if (run < count) break;
    }
    return i - k;
  };
  size_t p = first;
  int64_t count = silenceCount;  // the quiet run just before p
  while (p < limit) {
    const int64_t need = silenceSamples - count;  // frames from p on that make a pause
    if (need <= 1) {
      if (quiet(p)) break;
      count = 0;
      p++;
      continue;
    }
    const size_t last = p + static_cast<size_t>(need - 1);
    if (last >= limit) {
      const size_t run = quietBack(limit, p);
      count = run == limit - p ? count + static_cast<int64_t>(run) : static_cast<int64_t>(run);
      p = limit;
      break;
    }
    if (!quiet(last)) {
      count = 0;
      p = last + 1;
      continue;
    }
    const size_t run = quietBack(last, p);
    if (run == last - p) {  // p … last are all quiet: last makes the pause
      count += static_cast<int64_t>(run);
      p = last;
      break;
    }
    count = static_cast<int64_t>(run) + 1;
    p = last + 1;
  }
  silenceCount = count;
  return p;
}

// Runs the cut rules over frames first up to end (exclusive), the cutter at
// first, and calls onCut(i, cut) for each part that frame i ends. Only the
// frames where a part may end or a pause is found take the full step.
template <int Bytes, int Channels, typename Frames, typename OnCut>
base::Result<void> findCuts(Frames& frames, size_t first, size_t end, const QuietTest& quiet,
                            Cutter& cutter, const OnCut& onCut) {
  for (size_t i = first; i < end; i++) {
    const int64_t ahead = nextPossibleCut(cutter) - cutter.pos;
    const size_t limit = static_cast<size_t>(std::min<int64_t>(ahead, end - i)) + i;
    const size_t stop = skipQuietRuns<Bytes, Channels>(frames, i, limit, quiet, cutter.silenceCount,
                                                       cutter.rules.silenceSamples);
    cutter.pos += static_cast<int64_t>(stop - i);
    i = stop;
    if (i == end) break;
    const bool quietFrame = isQuiet<Bytes, Channels != 1>(frames.at(i), quiet);
    if (const std::optional<int64_t> cut = advance(cutter, quietFrame)) TRY_VOID(onCut(i, *cut));
  }
  return {};
}

// Cuts one block of frames read in turn and hands the frames to the writer:
// up to each cut's frame before the cut, the rest at the end.
template <int Bytes, int Channels>
base::Result<void> cutBlock(std::span<const uint8_t> block, size_t frameSize,
                            const QuietTest& quiet, Cutter& cutter, PartWriter& writer) {
  BlockFrames frames{block.data(), frameSize};
  size_t flushed = 0;  // bytes handed to the writer
  const auto endAt = [&](size_t i, int64_t cut) -> base::Result<void> {
    const size_t end = (i + 1) * frameSize;
    TRY_VOID(appendFrames(writer, block.subspan(flushed, end - flushed)));
    flushed = end;
    return endPart(writer, cut);
  };
  TRY_VOID((findCuts<Bytes, Channels>(frames, 0, block.size() / frameSize, quiet, cutter, endAt)));
  return appendFrames(writer, block.subspan(flushed));
}

// Frames looked at in the file where the cut rules need them, each part
// copied from the file by the system, on a thread of its own, once its end
// is known.
template <int Bytes, int Channels>
base::Result<void> cutWavFile(WavFileFrames& frames, size_t count, const QuietTest& quiet,
                              Cutter& cutter, PartWriter& writer, const PartSource& source,
                              base::ProgressBar* progress) {
  PartCopier copier(writer, source);
  int64_t partStart = 0;
  const auto endAt = [&](size_t, int64_t cut) {
    partStart = cut;
    return copier.add(cut);
  };
  // The progress bar moves a step of about 1 MiB at a time, as for a read input.
  const size_t step = std::max<size_t>(1, kStepBytes / source.frameSize);
  for (size_t first = 0; first < count; first += step) {
    const size_t end = std::min(count, first + step);
    TRY_VOID((findCuts<Bytes, Channels>(frames, first, end, quiet, cutter, endAt)));
    TRY_VOID(frames.error);
    if (progress != nullptr) {
      base::updateProgress(*progress,
                           static_cast<int64_t>(source.dataOffset + end * source.frameSize));
    }
  }
  if (partStart < static_cast<int64_t>(count)) TRY_VOID(copier.add(static_cast<int64_t>(count)));
  return copier.finish();
}

// f.template operator()<Bytes, Channels>() for the format: one and two
// channels have a fixed frame size, 0 stands for any other count.
template <typename F>
auto withLayout(const audio::AudioFormat& format, const F& f) {
  const auto ofWidth = [&]<int Bytes>() {
    if (format.Channels == 1) return f.template operator()<Bytes, 1>();
    if (format.Channels == 2) return f.template operator()<Bytes, 2>();
    return f.template operator()<Bytes, 0>();
  };
  switch (format.BytesPerSample) {
    case 1:
      return ofWidth.template operator()<1>();
    case 2:
      return ofWidth.template operator()<2>();
    default:
      return ofWidth.template operator()<3>();
  }
}

// Splits a WAV file as it lies on the disk: its frames from where the header
// left the file, up to the data chunk's end or the file's.
base::Result<void> splitWavFile(Input& in, const QuietTest& quiet, Cutter& cutter,
                                PartWriter& writer, base::ProgressBar* progress) {
  const PartSource source{.file = *in.file,
                          .dataOffset = TRY(in.file->position()),
                          .frameSize = static_cast<size_t>(in.wav.format.frameSize())};
  const uint64_t fileSize = TRY(in.file->size());
  const uint64_t dataBytes =
      std::min(in.wav.remaining, fileSize - std::min(fileSize, source.dataOffset));
  const size_t count = static_cast<size_t>(dataBytes / source.frameSize);
  if (progress != nullptr) progress->total = static_cast<int64_t>(fileSize);
  WavFileFrames frames(*in.file, source.dataOffset, source.frameSize);
  return withLayout(in.wav.format, [&]<int Bytes, int Channels>() {
    return cutWavFile<Bytes, Channels>(frames, count, quiet, cutter, writer, source, progress);
  });
}

}  // namespace

LengthFault lengthFault(base::Duration maxLen, base::Duration tolerance) {
  if (maxLen <= base::Duration::zero()) return LengthFault::MaxLen;
  if (tolerance < base::Duration::zero() || tolerance >= maxLen) return LengthFault::Tolerance;
  return LengthFault::None;
}

base::Result<std::vector<Segment>> SplitFile(const std::string& input, const std::string& outDir,
                                             base::Duration maxLen, base::Duration tolerance,
                                             std::ostream& warnings, base::ProgressBar* progress,
                                             unsigned partPermissions) {
  switch (lengthFault(maxLen, tolerance)) {
    case LengthFault::MaxLen:
      return base::fail(fmt::format("invalid maximum part length {}: must be greater than 0s",
                                    base::durationText(maxLen)));
    case LengthFault::Tolerance:
      return base::fail(fmt::format(
          "invalid tolerance {}: must be at least 0s and less than the maximum part length {}",
          base::durationText(tolerance), base::durationText(maxLen)));
    case LengthFault::None:
      break;
  }
  Input in = TRY(openInput(input));
  const audio::AudioFormat format = in.format();
  PartWriter writer(outDir, format, TRY(in.file->id()));
  writer.permissions = partPermissions;
  TRY_VOID(checkInputIsNoPart(writer));

  Cutter cutter{.rules = cutRules(maxLen, tolerance, format.Rate)};
  const QuietTest quiet = quietTest(format);
  if (!in.mp3 && !in.ffmpeg && in.file->isRegular()) {
    TRY_VOID(splitWavFile(in, quiet, cutter, writer, progress));
    return std::move(writer.parts);
  }

  const size_t frameSize = static_cast<size_t>(format.frameSize());
  const auto cutBlockOf =
      withLayout(format, []<int Bytes, int Channels>() { return &cutBlock<Bytes, Channels>; });

  std::vector<uint8_t> buffer(std::max<size_t>(1, kStepBytes / frameSize) * frameSize);
  // ffmpeg's decoded stream has no length known ahead; the others are read as stored.
  if (progress != nullptr && !in.ffmpeg)
    progress->total = static_cast<int64_t>(TRY(in.file->size()));
  int64_t decoded = 0;
  for (;;) {
    const auto got = readFrames(in, buffer, warnings, progress);
    if (!got) {
      discardPart(writer);
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    TRY_VOID(cutBlockOf(std::span(buffer).first(*got), frameSize, quiet, cutter, writer));
    if (progress != nullptr) {
      decoded += static_cast<int64_t>(*got);
      base::updateProgress(*progress,
                           in.ffmpeg ? decoded : static_cast<int64_t>(TRY(in.file->position())));
    }
  }
  TRY_VOID(finishParts(writer));
  return std::move(writer.parts);
}

}  // namespace splitting
