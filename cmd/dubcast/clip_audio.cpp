/*
 * Saves one segment's clip, from raw 16-bit PCM or from an MP3 file, as a WAV file at the clip
 * rate. Raw samples already at that rate go straight to writeClip; the others become shorts and
 * pass through saveSamples, which resamples where needed and turns them back into raw bytes for
 * writeClip. The whole clip is held in memory on the way, and errors name the segment by k.
 */
#include "cmd/dubcast/clip_audio.h"

#include <fmt/format.h>
#include <samplerate.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cmd/dubcast/mp3_audio.h"
#include "cmd/dubcast/resample.h"
#include "cmd/dubcast/wav_file.h"

namespace dubcast {
namespace {

constexpr size_t kBlockSamples = 1 << 16;

// Low byte first. The bytes are read as unsigned so that a low byte of 0x80 or more does not
// spread its sign over the high one: 00 80 gives 0x8000, which is -32768.
int16_t sampleAt(std::string_view raw, size_t i) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  return static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

// The inverse of sampleAt: -2 is 0xFFFE as unsigned and is stored as FE FF.
std::string rawBytes(const std::vector<short>& samples) {
  std::string raw;
  raw.reserve(samples.size() * 2);
  for (const short s : samples) {
    const auto u = static_cast<uint16_t>(s);
    raw += static_cast<char>(u & 0xFF);
    raw += static_cast<char>(u >> 8);
  }
  return raw;
}

// The clip's WAV file from raw samples at the clip rate, a block at a time,
// each sample scaled as rawPCMToPCMAudio scales it, so that the bytes are
// those that saveToWAV writes for it.
base::Result<void> writeClip(std::string_view raw, const std::string& path) {
  const size_t count = raw.size() / 2;
  WavWriter writer = TRY(createWav(path, kClipSampleRate, count, WavTarget::ThroughTemporary));
  std::vector<double> block;
  for (size_t at = 0; at < count; at += kBlockSamples) {
    // The last block may be short: 100000 samples are written as 65536 and 34464.
    const size_t end = std::min(count, at + kBlockSamples);
    block.clear();
    for (size_t i = at; i < end; i++) block.push_back(sampleAt(raw, i) / 32768.0);
    TRY_VOID(appendSamples(writer, block));
  }
  return finishWav(writer);
}

// samples at sampleRate, resampled to the clip rate when it differs.
base::Result<void> saveSamples(const std::vector<short>& samples, int sampleRate,
                               const std::string& path, size_t k) {
  std::string raw;
  if (sampleRate == kClipSampleRate) {
    raw = rawBytes(samples);
  } else {
    auto resampled = resample(samples, sampleRate, kClipSampleRate);
    if (!resampled) {
      return base::wrap(fmt::format("failed to resample audio for segment {}", k),
                        resampled.error());
    }
    std::vector<short> pcm(resampled->size());
    // Resampling can overshoot full scale; this conversion clips such values to the 16-bit range
    // instead of letting them wrap round.
    src_float_to_short_array(resampled->data(), pcm.data(), static_cast<int>(pcm.size()));
    raw = rawBytes(pcm);
  }
  if (auto saved = writeClip(raw, path); !saved) {
    return base::wrap(fmt::format("failed to save audio segment {}", k), saved.error());
  }
  return {};
}

}  // namespace

base::Result<void> savePCMClip(std::string_view raw, int sampleRate, const std::string& path,
                               size_t k) {
  // Half a sample at the end means damaged data; the halved counts further on would silently drop
  // the odd byte.
  if (raw.size() % 2 != 0) {
    return base::fail(fmt::format(
        "failed to convert raw PCM to PCMAudio for segment {}: raw PCM data length is not even",
        k));
  }
  // Bytes at the clip rate are already in the form writeClip reads, so the detour through shorts
  // is spared.
  if (sampleRate == kClipSampleRate) {
    if (auto saved = writeClip(raw, path); !saved) {
      return base::wrap(fmt::format("failed to save audio segment {}", k), saved.error());
    }
    return {};
  }
  std::vector<short> samples(raw.size() / 2);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = sampleAt(raw, i);
  return saveSamples(samples, sampleRate, path, k);
}

// The decoder reports the file's own sample rate, which decides in saveSamples whether to
// resample.
base::Result<void> saveMP3Clip(base::File& file, const std::string& path, size_t k) {
  auto decoded = decodeMP3(file);
  if (!decoded) {
    return base::wrap(fmt::format("failed to decode MP3 audio for segment {}", k), decoded.error());
  }
  return saveSamples(decoded->Samples, decoded->SampleRate, path, k);
}

}  // namespace dubcast
