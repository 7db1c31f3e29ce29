/*
 * Measures clips and copies them into a WAV writer, by a short path for 16-bit clips and through
 * doubles for others. measureClip comes first: the length it returns goes to appendClip or
 * loadTrimmedClip, which open the file afresh and fail when it no longer fits that length.
 */
#include "cmd/dubcast/clips/clip_file.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace dubcast {
namespace {

// trimEndSilence's shortest quiet run that is trimmed.
constexpr uint64_t kMinimumQuietRun = 100;
constexpr size_t kScanSamples = 8192;

// A clip opened and positioned at its first sample.
struct OpenClip {
  base::File file;
  audio::WavData data;
};

base::Result<void> openClip(const std::string& path, OpenClip& clip) {
  auto file = audio::openWav(path);
  if (!file) return base::wrap(fmt::format("failed to open audio file {}", path), file.error());
  clip.file = std::move(*file);
  auto data = audio::readWavHeader(clip.file);
  if (!data) return base::wrap(fmt::format("failed to decode WAV file {}", path), data.error());
  clip.data = *data;
  return {};
}

std::unexpected<base::Error> changedWhileMixing(const std::string& path) {
  return base::fail(fmt::format("clip {} changed while mixing", path));
}

// The end of the last loud sample of a 16-bit clip, scanning back from its
// end so that only the trailing quiet stretch and one block are read.
base::Result<uint64_t> loudEnd16(OpenClip& clip, const std::string& path) {
  int16_t block[kScanSamples];
  uint64_t end = clip.data.samples;
  while (end > 0) {
    // Blocks are cut from the end, so the short one comes last: 20000 samples are read as 11808 to
    // 20000, 3616 to 11808 and 0 to 3616.
    const uint64_t first = end - std::min<uint64_t>(end, kScanSamples);
    const auto count = static_cast<size_t>(end - first);
    const size_t got = TRY(clip.file.readAt(block, count * 2, clip.data.offset + first * 2));
    if (got < count * 2) return changedWhileMixing(path);
    for (size_t i = count; i > 0; i--) {
      // The result is an exclusive end, hence a length: a loud sample at index 499 gives 500.
      if (!isQuietSample16(block[i - 1])) return first + i;
    }
    end = first;
  }
  return 0;
}

}  // namespace

base::Result<ClipMeasure> measureClip(const std::string& path, audio::PCMAudio& buffer) {
  {
    OpenClip clip;
    TRY_VOID(openClip(path, clip));
    if (clip.data.bytesPerSample == 2) {
      const uint64_t end = TRY(loudEnd16(clip, path));
      const uint64_t quiet = clip.data.samples - end;
      // A clip that is quiet throughout measures 0 however short it is. Otherwise a short quiet
      // tail stays: 500 loud samples and 99 quiet ones measure 599, but with 100 quiet ones 500.
      const bool trimmed = end == 0 || quiet >= kMinimumQuietRun;
      return ClipMeasure{static_cast<int64_t>(trimmed ? end : clip.data.samples), 0};
    }
  }
  TRY_VOID(audio::loadPCMAudioInto(path, buffer));
  buffer = audio::trimEndSilence(std::move(buffer));
  ClipMeasure measure{static_cast<int64_t>(buffer.Data.size()), 0};
  for (const double x : buffer.Data) measure.peak = std::max(measure.peak, std::abs(x));
  return measure;
}

base::Result<void> appendClip(audio::WavWriter& writer, const std::string& path, int64_t length,
                              double divisor, audio::PCMAudio& buffer) {
  // A negative length becomes a huge count here and fails below as a changed clip.
  const auto wanted = static_cast<uint64_t>(length);
  {
    OpenClip clip;
    TRY_VOID(openClip(path, clip));
    if (clip.data.bytesPerSample == 2 && divisor == 1.0) {
      // More samples than wanted are normal here, as the file still holds the quiet tail that
      // measureClip left out.
      if (clip.data.samples < wanted) return changedWhileMixing(path);
      if (TRY(audio::appendScaledSamples16(writer, clip.file, wanted)) != wanted) {
        return changedWhileMixing(path);
      }
      return {};
    }
  }
  TRY_VOID(loadTrimmedClip(path, length, buffer));
  return audio::appendSamples(writer, buffer.Data, divisor);
}

base::Result<void> loadTrimmedClip(const std::string& path, int64_t length,
                                   audio::PCMAudio& buffer) {
  TRY_VOID(audio::loadPCMAudioInto(path, buffer));
  buffer = audio::trimEndSilence(std::move(buffer));
  // This compares lengths after trimming, so a longer clip fails as well as a shorter one.
  if (buffer.Data.size() != static_cast<uint64_t>(length)) return changedWhileMixing(path);
  return {};
}

}  // namespace dubcast
