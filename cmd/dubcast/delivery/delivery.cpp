#include "cmd/dubcast/delivery/delivery.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "cmd/dubcast/audio/loudness.h"
#include "cmd/dubcast/audio/normalise_loudness.h"
#include "cmd/dubcast/delivery/output_encoder.h"
#include "cmd/dubcast/delivery/video_mux.h"
#include "cmd/dubcast/timeline/mix_stream.h"
#include "internal/audio/wav_file.h"
#include "internal/base/cli/program.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

constexpr double kQuietestTarget = -70;  // LUFS, the meter's gate

bool isLanguageCode(const std::string& code) {
  return code.size() == 3 && std::ranges::all_of(code, [](char c) { return c >= 'a' && c <= 'z'; });
}

base::Result<void> checkLanguage(const char* option, const std::string& code) {
  if (code.empty() || isLanguageCode(code)) return {};
  return base::fail(
      fmt::format("invalid {} {}: use a three-letter ISO 639-2 code such as eng or deu", option,
                  base::quote(code)));
}

// The options that mean something only with a video to dub.
base::Result<void> checkNeedsVideo(const Config& config) {
  const char* option = config.KeepOriginal                ? "--keep-original"
                       : !config.DubLanguage.empty()      ? "--dub-language"
                       : !config.OriginalLanguage.empty() ? "--original-language"
                       : config.Background == "video"     ? "--background video"
                                                          : nullptr;
  if (option == nullptr || !config.VideoFile.empty()) return {};
  return base::fail(fmt::format("{} needs --video", option));
}

// The output must never take the place of a file it is made from.
base::Result<void> checkNotReplaced(const std::string& source, const std::string& output) {
  if (!base::isSameFile(source, output)) return {};
  return base::fail(
      fmt::format("the output {} is {} itself: choose another output name", output, source));
}

base::Result<MediaInfo> probeVideo(const FfmpegTools& tools, const Config& config) {
  auto info = probeMedia(tools, config.VideoFile);
  if (!info) return base::wrap("failed to read the video " + config.VideoFile, info.error());
  if (!info->hasVideo) return base::fail(config.VideoFile + " has no video stream");
  if ((config.KeepOriginal || config.Background == "video") && !info->hasAudio) {
    return base::fail(config.VideoFile + " has no audio to keep under or beside the dub");
  }
  return info;
}

// The dub reaches ffmpeg as a WAV file as long as the video at least: a
// video longer than that can hold is refused before any clip is paid for.
base::Result<void> checkVideoLength(const std::string& path, const MediaInfo& video,
                                    int64_t sampleRate) {
  if (!video.duration || seconds(*video.duration) * static_cast<double>(sampleRate) <=
                             static_cast<double>(audio::kMaxWavSamples)) {
    return {};
  }
  return base::fail(
      fmt::format("the video {} lasts {}: longer than a dub in a WAV file can be (4 GiB)", path,
                  base::durationText(*video.duration)));
}

// The samples the output lasts: the mix's, or the video's when that is
// longer (the dub is never cut, nor the video).
int64_t outputLength(const Mix& mix, const Delivery& delivery, std::ostream& out) {
  if (!delivery.video || !delivery.video->duration) return mix.totalSamples;
  const int64_t videoSamples = samples(*delivery.video->duration, mix.sampleRate);
  if (mix.totalSamples > videoSamples) {
    fmt::print(out,
               "Warning: the dub lasts {}, longer than the video ({}); the video is kept whole "
               "and the dub goes on after its last frame\n",
               base::durationText(renderedDuration(mix.totalSamples, mix.sampleRate)),
               base::durationText(*delivery.video->duration));
  }
  return std::max(mix.totalSamples, videoSamples);
}

// Where a normalised mix's true peak is held: below the ceiling by what
// rounding to 16 bits and the meters' own differences move it (0.1 dB), or
// for a lossy code by what its coding overshoots (measured up to 0.2 dB).
double peakLimit(OutputKind kind) {
  const bool lossless = kind == OutputKind::Wav || kind == OutputKind::Flac;
  return kTruePeakCeilingDb - (lossless ? 0.1 : 0.5);
}

base::Result<void> writeWav(const MixLayers& layers, const std::string& path,
                            audio::WavTarget target = audio::WavTarget::ThroughTemporary) {
  audio::WavWriter writer = TRY(audio::createWav(
      path, layers.mix->sampleRate, static_cast<uint64_t>(layers.totalSamples), target));
  TRY_VOID(streamMix(
      layers, [&](std::span<const double> block) { return audio::appendSamples(writer, block); }));
  return audio::finishWav(writer);
}

base::Result<void> writeEncoded(const MixLayers& layers, const OutputTarget& target) {
  AudioEncoder encoder = TRY(createEncoder(target, layers.mix->sampleRate));
  TRY_VOID(streamMix(layers,
                     [&](std::span<const double> block) { return encodeSamples(encoder, block); }));
  return finishEncoder(encoder);
}

// The dub goes to ffmpeg as a 16-bit WAV scratch file.
base::Result<void> writeVideo(const MixLayers& layers, const Delivery& delivery,
                              const MediaInfo& video, const Config& config) {
  base::PendingFile scratch =
      TRY(base::createNamedPendingFile(base::joinPath(delivery.scratch.path(), "dub.wav"), 0600));
  TRY_VOID(writeWav(layers, scratch.tempPath, audio::WavTarget::InPlace));
  return muxVideo(delivery.tools,
                  VideoMux{config.VideoFile, scratch.tempPath, delivery.target, config.KeepOriginal,
                           video.audioCodec, config.DubLanguage, config.OriginalLanguage});
}

}  // namespace

base::Result<void> validateDelivery(const Config& config) {
  TRY_VOID(checkNeedsVideo(config));
  if (!config.OriginalLanguage.empty() && !config.KeepOriginal) {
    return base::fail("--original-language needs --keep-original");
  }
  TRY_VOID(checkLanguage("--dub-language", config.DubLanguage));
  TRY_VOID(checkLanguage("--original-language", config.OriginalLanguage));
  // Beyond +20 dB a background is clipped to noise, below -60 dB unheard.
  if (!(config.BackgroundVolume >= -60 && config.BackgroundVolume <= 20)) {
    return base::invalidValue(base::DashStyle::Long, "background-volume",
                              base::floatText(config.BackgroundVolume),
                              "use a number of dB between -60 and 20, such as -18");
  }
  if (!(config.Duck >= 0) || !std::isfinite(config.Duck)) {
    return base::invalidValue(base::DashStyle::Long, "duck", base::floatText(config.Duck),
                              "use a number of dB of 0 or more");
  }
  if (config.Loudness && !canMeasureLoudness()) {
    return base::fail(
        "--loudness is not available in this build: dubcast was built without libebur128");
  }
  if (config.Loudness && !(*config.Loudness >= kQuietestTarget && *config.Loudness <= 0)) {
    return base::invalidValue(base::DashStyle::Long, "loudness", base::floatText(*config.Loudness),
                              "use a target in LUFS between -70 and 0, such as -16 or -23");
  }
  return {};
}

base::Result<Delivery> prepareDelivery(const Config& config, int64_t sampleRate) {
  Delivery delivery;
  delivery.target = TRY(outputTarget(config.OutputFile, !config.VideoFile.empty()));
  if (config.VideoFile.empty() && config.Background.empty()) return delivery;
  delivery.tools = TRY(findFfmpegTools());
  delivery.scratch = TRY(ScratchFolder::create(config.TempDir));
  if (!config.VideoFile.empty()) {
    TRY_VOID(checkNotReplaced(config.VideoFile, delivery.target.path));
    delivery.video = TRY(probeVideo(delivery.tools, config));
    TRY_VOID(checkVideoLength(config.VideoFile, *delivery.video, sampleRate));
  }
  if (!config.Background.empty()) {
    delivery.backgroundSource = config.Background == "video" ? config.VideoFile : config.Background;
    TRY_VOID(checkNotReplaced(delivery.backgroundSource, delivery.target.path));
    TRY_VOID(checkBackground(delivery.tools, delivery.backgroundSource));
  }
  return delivery;
}

base::Result<void> deliverMix(const Mix& mix, Delivery& delivery, const Config& config,
                              std::ostream& out) {
  const OutputTarget& target = delivery.target;
  if (target.kind == OutputKind::Wav && delivery.backgroundSource.empty() && !config.Loudness) {
    if (auto saved = writeMix(mix, target.path); !saved) {
      return base::wrap("failed to save output file", saved.error());
    }
    out << "Created mixed audio file: " << target.path << '\n';
    return {};
  }
  const int64_t length = outputLength(mix, delivery, out);
  if (!delivery.backgroundSource.empty()) {
    delivery.background.emplace(
        TRY(decodeBackground(delivery.tools, delivery.backgroundSource, delivery.scratch.path(),
                             mix.sampleRate, length)));
  }
  MixLayers layers{&mix, length, delivery.background ? &*delivery.background : nullptr,
                   duckingAt(config.BackgroundVolume, config.Duck, mix.sampleRate)};
  if (config.Loudness) {
    TRY_VOID(normaliseLoudness(layers, *config.Loudness, peakLimit(target.kind), out));
  }
  if (const auto& video = delivery.video) {
    TRY_VOID(writeVideo(layers, delivery, *video, config));
    out << "Created dubbed video: " << target.path << '\n';
    return {};
  }
  auto saved =
      target.kind == OutputKind::Wav ? writeWav(layers, target.path) : writeEncoded(layers, target);
  if (!saved) return base::wrap("failed to save output file", saved.error());
  out << "Created mixed audio file: " << target.path << '\n';
  return {};
}

}  // namespace dubcast
