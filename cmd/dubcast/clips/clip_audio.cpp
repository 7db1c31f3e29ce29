/*
 * Saves one segment's clip as a mono 16-bit WAV file at the clip rate, from raw PCM in memory, raw
 * PCM in a file, or MP3. The three entry points feed blocks of samples to a ClipWriter, which
 * resamples where the rates differ and counts what it writes. A ClipWriter is used in the order
 * create, add for each block, then finish once, which completes the header. Failures travel as
 * ClipFailure until clipError turns them into the segment's message.
 */
#include "cmd/dubcast/clips/clip_audio.h"

#include <fmt/format.h>
#include <samplerate.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "internal/audio/mp3_audio.h"
#include "internal/audio/resample.h"
#include "internal/audio/wav_file.h"

namespace dubcast {
namespace {

// An even number, so cutting raw data at its multiples never splits a sample; a full block holds
// 32768 samples.
constexpr size_t kBlockBytes = 1 << 16;

// Why a clip failed: the resampler's errors and the file's are told apart.
struct ClipFailure {
  base::Error error;
  // Chooses the wording in clipError; left false, the failure counts as one of saving the file.
  bool resampling = false;
};
template <typename T = void>
using ClipResult = std::expected<T, ClipFailure>;

// The clip's WAV file, written as samples at sampleRate arrive, each scaled
// as rawPCMToPCMAudio scales it, so that the bytes are those that saveToWAV
// writes for the same samples at the clip rate. The header's length is put
// in when the last sample is known.
class ClipWriter {
 public:
  static ClipResult<ClipWriter> create(const std::string& path, int sampleRate) {
    ClipWriter clip;
    // The resampler is made before the file, so a rate it refuses fails before any output is
    // begun. At the clip rate resampler_ stays empty, which add and finish take as the sign to
    // write samples unchanged.
    if (sampleRate != kClipSampleRate) {
      auto resampler = audio::Resampler::create(sampleRate, kClipSampleRate);
      if (!resampler) return std::unexpected(ClipFailure{resampler.error(), true});
      clip.resampler_ = std::move(*resampler);
    }
    // The length of 0 is a placeholder: the number of samples is unknown until finish.
    auto writer = audio::createWav(path, kClipSampleRate, 0, audio::WavTarget::ThroughTemporary);
    if (!writer) return std::unexpected(ClipFailure{writer.error()});
    clip.writer_.emplace(std::move(*writer));
    return clip;
  }

  ClipResult<> add(std::span<const short> samples) {
    if (!resampler_) return write(samples);
    // Emptied before each use, so that samples of an earlier block are not written again; the
    // buffer's memory is kept for the next one.
    resampled_.clear();
    if (auto r = resampler_->add(samples, resampled_); !r) {
      return std::unexpected(ClipFailure{r.error(), true});
    }
    return writeResampled();
  }

  // The order matters: the resampler's remaining samples are written first, since they add to
  // written_, then the header that states the length, and finishWav comes last.
  ClipResult<> finish() {
    if (resampler_) {
      resampled_.clear();
      if (auto r = resampler_->finish(resampled_); !r) {
        return std::unexpected(ClipFailure{r.error(), true});
      }
      if (auto r = writeResampled(); !r) return r;
    }
    // The header takes the length in bytes, two for each mono sample: 24000 samples make 48000.
    const auto header = audio::header(1, kClipSampleRate, 16, written_ * 2);
    if (auto r = writer_->file.file.writeAt({header.data(), header.size()}, 0); !r) {
      return std::unexpected(ClipFailure{r.error()});
    }
    if (auto r = audio::finishWav(*writer_); !r) return std::unexpected(ClipFailure{r.error()});
    return {};
  }

 private:
  // Both paths, resampled or not, end here, so written_ counts the samples of the output and not
  // those of the input.
  ClipResult<> write(std::span<const short> samples) {
    scaled_.clear();
    for (const short s : samples) scaled_.push_back(s / 32768.0);
    written_ += samples.size();
    // Checked before the block is appended, so a clip past the limit stops here and finish never
    // states a length beyond it.
    if (written_ > audio::kMaxWavSamples) {
      return std::unexpected(ClipFailure{base::Error{"the clip is too long for a WAV file"}});
    }
    if (auto r = audio::appendSamples(*writer_, scaled_); !r)
      return std::unexpected(ClipFailure{r.error()});
    return {};
  }

  // As a float is stored as a 16-bit sample first.
  ClipResult<> writeResampled() {
    shorts_.resize(resampled_.size());
    // Clips values beyond full scale, which resampling can produce, to the 16-bit range.
    src_float_to_short_array(resampled_.data(), shorts_.data(), static_cast<int>(shorts_.size()));
    return write(shorts_);
  }

  std::optional<audio::WavWriter> writer_;
  std::optional<audio::Resampler> resampler_;
  uint64_t written_ = 0;
  std::vector<float> resampled_;
  std::vector<short> shorts_;
  std::vector<double> scaled_;
};

// The segment's error for a failure of the clip being written.
base::Error clipError(const ClipFailure& failure, size_t k) {
  // The format string is picked at run time, so fmt cannot check it while compiling and needs
  // fmt::runtime below.
  const std::string what = failure.resampling ? "failed to resample audio for segment {}"
                                              : "failed to save audio segment {}";
  return base::wrap(fmt::format(fmt::runtime(what), k), failure.error).error();
}

std::unexpected<base::Error> oddLength(size_t k) {
  return base::fail(fmt::format(
      "failed to convert raw PCM to PCMAudio for segment {}: raw PCM data length is not even", k));
}

// Low byte first, read as unsigned so that the low byte's top bit does not spread into the high
// one: FF 7F gives 32767.
int16_t sampleAt(const char* bytes, size_t i) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int16_t>(b[2 * i] | b[2 * i + 1] << 8);
}

// The raw samples of each block of bytes, whole samples only.
class RawSamples {
 public:
  // The span points into samples_ and holds only until the next call, so each block must be used
  // up before another is asked for.
  std::span<const short> of(std::string_view bytes) {
    samples_.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples_.size(); i++) samples_[i] = sampleAt(bytes.data(), i);
    return samples_;
  }

 private:
  std::vector<short> samples_;
};

}  // namespace

base::Result<void> savePCMClip(std::string_view raw, int sampleRate, const std::string& path,
                               size_t k) {
  // Refused before the writer is created, so odd data starts no output file.
  if (raw.size() % 2 != 0) return oddLength(k);
  auto clip = ClipWriter::create(path, sampleRate);
  if (!clip) return std::unexpected(clipError(clip.error(), k));
  RawSamples samples;
  // substr shortens the last block to what is left: 100000 bytes go as 65536 and 34464.
  for (size_t at = 0; at < raw.size(); at += kBlockBytes) {
    if (auto r = clip->add(samples.of(raw.substr(at, kBlockBytes))); !r) {
      return std::unexpected(clipError(r.error(), k));
    }
  }
  if (auto r = clip->finish(); !r) return std::unexpected(clipError(r.error(), k));
  return {};
}

base::Result<void> savePCMFileClip(base::File& file, int sampleRate, const std::string& path,
                                   size_t k) {
  const auto size = file.size();
  if (!size) return base::wrap(fmt::format("failed to save audio segment {}", k), size.error());
  if (*size % 2 != 0) return oddLength(k);
  // The clip is the whole file, wherever the caller left the read position.
  if (auto r = file.seek(0); !r) {
    return base::wrap(fmt::format("failed to save audio segment {}", k), r.error());
  }
  auto clip = ClipWriter::create(path, sampleRate);
  if (!clip) return std::unexpected(clipError(clip.error(), k));
  RawSamples samples;
  std::string block(kBlockBytes, '\0');
  for (;;) {
    const auto got = file.read(block.data(), block.size());
    if (!got) return base::wrap(fmt::format("failed to save audio segment {}", k), got.error());
    if (*got == 0) break;
    if (auto r = clip->add(samples.of(std::string_view(block).substr(0, *got))); !r) {
      return std::unexpected(clipError(r.error(), k));
    }
  }
  if (auto r = clip->finish(); !r) return std::unexpected(clipError(r.error(), k));
  return {};
}

base::Result<void> saveMP3Clip(base::File& file, base::Duration longest, const std::string& path,
                               size_t k) {
  // Created on the decoder's first block, because the sample rate that create needs is known only
  // then.
  std::optional<ClipWriter> clip;
  std::optional<ClipFailure> failure;  // of the clip, not of the decoding
  auto decoded = audio::decodeMP3(
      file, longest, [&](std::span<const short> samples, int sampleRate) -> base::Result<void> {
        if (!clip) {
          auto created = ClipWriter::create(path, sampleRate);
          if (!created) failure = created.error();
          // The empty error only stops the decoder; the real cause, with its resampling flag, is
          // kept in failure.
          if (!created) return base::fail("");
          clip.emplace(std::move(*created));
        }
        auto added = clip->add(samples);
        if (!added) failure = added.error();
        if (!added) return base::fail("");
        return {};
      });
  // Asked before decoded, which after a stop by the callback would report a decoding error instead
  // of the clip's own.
  if (failure) return std::unexpected(clipError(*failure, k));
  if (!decoded) {
    return base::wrap(fmt::format("failed to decode MP3 audio for segment {}", k), decoded.error());
  }
  if (auto r = clip->finish(); !r) return std::unexpected(clipError(r.error(), k));
  return {};
}

}  // namespace dubcast
