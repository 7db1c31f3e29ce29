/*
 * Turns a finished mix into the output file: plain WAV, encoded audio, or a video with the dub
 * laid in. prepareDelivery has to run first, as it fills the Delivery with the target, the tools,
 * the scratch folder, the probed video and the checked background source. deliverMix reads that
 * state, settles the output's length, decodes the background to it and gathers mix, background and
 * ducking in a MixLayers. After an optional loudness pass one writer streams those layers block by
 * block. A plain WAV with no background and no loudness target skips all this and goes to
 * writeMix.
 */
#include "cmd/dubcast/delivery/delivery.h"

#include <fmt/format.h>

#include <algorithm>

#include "cmd/dubcast/audio/loudness.h"
#include "cmd/dubcast/audio/normalise_loudness.h"
#include "cmd/dubcast/delivery/output_encoder.h"
#include "cmd/dubcast/delivery/video_mux.h"
#include "cmd/dubcast/timeline/mix_stream.h"
#include "internal/audio/wav_file.h"
#include "internal/base/cli/program.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

// The output must never take the place of a file it is made from.
base::Result<void> checkNotReplaced(const std::string& source, const std::string& output) {
  if (!base::isSameFile(source, output)) return {};
  return base::fail(
      fmt::format("the output {} is {} itself: choose another output name", output, source));
}

base::Result<MediaInfo> probeVideo(const FfmpegTools& tools, const DeliveryOptions& options) {
  const std::string& path = options.VideoFile;
  auto info = probeMedia(tools, path);
  if (!info) return base::wrap("failed to read the video " + path, info.error());
  if (!info->hasVideo) return base::fail(path + " has no video stream");
  // Either option takes sound from the video, one as a second track and the other as the
  // background, so both need an audio stream. Without them a silent video is accepted.
  const bool keepsSound =
      options.KeepOriginal || options.Background.kind == BackgroundSound::Kind::Video;
  if (keepsSound && !info->hasAudio) {
    return base::fail(path + " has no audio to keep under or beside the dub");
  }
  return info;
}

// The dub reaches ffmpeg as a WAV file as long as the video at least: a
// video longer than that can hold is refused before any clip is paid for.
base::Result<void> checkVideoLength(const std::string& path, const MediaInfo& video,
                                    int64_t sampleRate) {
  // A video whose container tells no duration passes, since there is nothing to compare. Otherwise
  // 600 seconds at 44100 Hz count as 26,460,000 samples against the limit.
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
int64_t outputLength(const Mix& mix, const Delivery& delivery, Report& report) {
  if (!delivery.video || !delivery.video->duration) return mix.totalSamples;
  const int64_t videoSamples = samples(*delivery.video->duration, mix.sampleRate);
  if (mix.totalSamples > videoSamples) {
    report.warning(
        "the dub lasts {}, longer than the video ({}); the video is kept whole and the dub goes "
        "on after its last frame",
        base::durationText(renderedDuration(mix.totalSamples, mix.sampleRate)),
        base::durationText(*delivery.video->duration));
  }
  // At 44100 Hz a mix of 441,000 samples (10 s) on a 12 s video gives 529,200, the video's length;
  // on an 8 s video it stays 441,000 and the warning above is given.
  return std::max(mix.totalSamples, videoSamples);
}

// Where a normalised mix's true peak is held: below the ceiling by what
// rounding to 16 bits and the meters' own differences move it (0.1 dB), or
// for a lossy code by what its coding overshoots (measured up to 0.2 dB).
double peakLimit(OutputKind kind) {
  // Every kind other than Wav and Flac gets the wider margin of 0.5 dB.
  const bool lossless = kind == OutputKind::Wav || kind == OutputKind::Flac;
  return kTruePeakCeilingDb - (lossless ? 0.1 : 0.5);
}

// The sample count is handed to createWav before any block is written, so layers.totalSamples must
// be final by now. The default target writes through a temporary name; writeVideo asks for InPlace
// instead.
base::Result<void> writeWav(const MixLayers& layers, const std::string& path,
                            audio::WavTarget target = audio::WavTarget::ThroughTemporary) {
  audio::WavWriter writer = TRY(audio::createWav(
      path, layers.mix->sampleRate, static_cast<uint64_t>(layers.totalSamples), target));
  TRY_VOID(streamMix(
      layers, [&](std::span<const double> block) { return audio::appendSamples(writer, block); }));
  return audio::finishWav(writer);
}

// When encoding fails, finishEncoder is not reached, so the pending file is never committed under
// the output's name.
base::Result<void> writeEncoded(const MixLayers& layers, const OutputTarget& target) {
  AudioEncoder encoder = TRY(createEncoder(target, layers.mix->sampleRate));
  TRY_VOID(streamMix(layers,
                     [&](std::span<const double> block) { return encodeSamples(encoder, block); }));
  return finishEncoder(encoder);
}

// The dub goes to ffmpeg as a 16-bit WAV scratch file.
base::Result<void> writeVideo(const MixLayers& layers, const Delivery& delivery,
                              const MediaInfo& video, const DeliveryOptions& options) {
  base::PendingFile scratch =
      TRY(base::createNamedPendingFile(base::joinPath(delivery.scratch.path(), "dub.wav"), 0600));
  // tempPath is already a temporary name, so the WAV is written there directly. The file is never
  // committed, and scratch must stay in scope until muxVideo returns, because ffmpeg opens it by
  // that name.
  TRY_VOID(writeWav(layers, scratch.tempPath, audio::WavTarget::InPlace));
  return muxVideo(delivery.tools, VideoMux{options.VideoFile, scratch.tempPath, delivery.target,
                                           options.KeepOriginal, video.audioCodec,
                                           options.DubLanguage, options.OriginalLanguage});
}

}  // namespace

base::Result<Delivery> prepareDelivery(const DeliveryOptions& options,
                                       const std::string& scratchParent, int64_t sampleRate) {
  Delivery delivery;
  delivery.target = TRY(outputTarget(options.OutputFile, !options.VideoFile.empty()));
  const BackgroundSound& background = options.Background;
  // Sound alone with no background needs neither ffmpeg nor a scratch folder, so such a run works
  // on a machine without ffmpeg.
  if (options.VideoFile.empty() && background.kind == BackgroundSound::Kind::None) {
    return delivery;
  }
  delivery.tools = TRY(findFfmpegTools());
  delivery.scratch = TRY(ScratchFolder::create(scratchParent));
  if (!options.VideoFile.empty()) {
    TRY_VOID(checkNotReplaced(options.VideoFile, delivery.target.path));
    delivery.video = TRY(probeVideo(delivery.tools, options));
    TRY_VOID(checkVideoLength(options.VideoFile, *delivery.video, sampleRate));
  }
  if (background.kind != BackgroundSound::Kind::None) {
    // With Kind::Video the source is the video file itself. From here on a non-empty
    // backgroundSource is what tells deliverMix that there is a background to decode.
    delivery.backgroundSource =
        background.kind == BackgroundSound::Kind::Video ? options.VideoFile : background.file;
    TRY_VOID(checkNotReplaced(delivery.backgroundSource, delivery.target.path));
    TRY_VOID(checkBackground(delivery.tools, delivery.backgroundSource));
  }
  return delivery;
}

base::Result<void> deliverMix(const Mix& mix, Delivery& delivery, const DeliveryOptions& options,
                              Report& report) {
  const OutputTarget& target = delivery.target;
  // Only a mix that nothing is added to and nothing is changed in may go this way, since writeMix
  // is given neither the background nor the loudness target.
  if (target.kind == OutputKind::Wav && delivery.backgroundSource.empty() && !options.Loudness) {
    if (auto saved = writeMix(mix, target.path); !saved) {
      return base::wrap("failed to save output file", saved.error());
    }
    report.note("Created mixed audio file: {}", target.path);
    return {};
  }
  // Settled before the background is decoded, because the decoder is told how many samples to
  // make.
  const int64_t length = outputLength(mix, delivery, report);
  if (!delivery.backgroundSource.empty()) {
    delivery.background.emplace(
        TRY(decodeBackground(delivery.tools, delivery.backgroundSource, delivery.scratch.path(),
                             mix.sampleRate, length)));
  }
  // The layers point to the mix and to the track kept in delivery, so both must outlive every use
  // of them. A null background means that the dub stands alone.
  MixLayers layers{&mix, length, delivery.background ? &*delivery.background : nullptr,
                   duckingAt(options.BackgroundVolume, options.Duck, mix.sampleRate)};
  if (options.Loudness) {
    // Runs once the background is in the layers and before a writer reads them, so that the target
    // holds for the sound as delivered and not for the dub alone.
    TRY_VOID(normaliseLoudness(layers, *options.Loudness, peakLimit(target.kind), report));
  }
  if (const auto& video = delivery.video) {
    TRY_VOID(writeVideo(layers, delivery, *video, options));
    report.note("Created dubbed video: {}", target.path);
    return {};
  }
  // WAV comes here only with a background or a loudness target; without either it was written
  // above.
  auto saved =
      target.kind == OutputKind::Wav ? writeWav(layers, target.path) : writeEncoded(layers, target);
  if (!saved) return base::wrap("failed to save output file", saved.error());
  report.note("Created mixed audio file: {}", target.path);
  return {};
}

}  // namespace dubcast
