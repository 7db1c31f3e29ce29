/*
 * Carries one channel of samples between raw 16-bit bytes, doubles and WAV files, and cuts quiet
 * endings. The WAV layout is left to createWav, appendSamples and finishWav for writing and to
 * openWav and readWavSamples for reading; their errors are wrapped with the step that failed.
 */
#include "internal/audio/pcm_audio.h"

#include <cmath>

#include <fmt/format.h>

#include "internal/audio/wav_file.h"

namespace audio {

base::Result<PCMAudio> rawPCMToPCMAudio(std::string_view raw, int64_t sampleRate) {
  if (raw.size() % 2 != 0) return base::fail("raw PCM data length is not even");
  PCMAudio pcm{std::vector<double>(raw.size() / 2), sampleRate};
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  for (size_t k = 0; k < pcm.Data.size(); k++) {
    // The two bytes join as a non-negative int, and the cast brings the sign back: 0x00 0x80 gives
    // 32768, then -32768, and -1.0 after scaling.
    const auto value = static_cast<int16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    pcm.Data[k] = value / 32768.0;
  }
  return pcm;
}

base::Result<void> saveToWAV(const PCMAudio& pcm, const std::string& outputPath) {
  auto created = createWav(outputPath, pcm.SampleRate, pcm.Data.size());
  if (!created) return base::wrap("failed to create output file", created.error());
  WavWriter& writer = *created;
  if (auto written = appendSamples(writer, pcm.Data); !written) {
    return base::wrap("failed to write audio data", written.error());
  }
  if (auto finished = finishWav(writer); !finished) {
    return base::wrap("failed to write audio data", finished.error());
  }
  return {};
}

base::Result<void> loadPCMAudioInto(const std::string& filePath, PCMAudio& pcm) {
  auto file = openWav(filePath);
  if (!file) return base::wrap(fmt::format("failed to open audio file {}", filePath), file.error());
  const auto rate = readWavSamples(*file, pcm.Data);
  if (!rate) return base::wrap(fmt::format("failed to decode WAV file {}", filePath), rate.error());
  // Set only on success, so after an error pcm still has its old rate.
  pcm.SampleRate = *rate;
  return {};
}

base::Result<PCMAudio> loadPCMAudio(const std::string& filePath) {
  PCMAudio pcm;
  TRY_VOID(loadPCMAudioInto(filePath, pcm));
  return pcm;
}

PCMAudio trimEndSilence(PCMAudio pcm) {
  constexpr double kThreshold = 0.001;
  constexpr size_t kMinimumRun = 100;
  size_t end = pcm.Data.size();
  while (end > 0 && std::abs(pcm.Data[end - 1]) <= kThreshold) end--;
  const size_t silent = pcm.Data.size() - end;
  // A clip with no loud sample skips the minimum run: 50 zeros alone become empty, while 99 zeros
  // after a loud sample stay.
  if (end > 0 && silent < kMinimumRun) return pcm;
  pcm.Data.resize(end);
  return pcm;
}

}  // namespace audio
