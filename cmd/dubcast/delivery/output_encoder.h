// The compressed audio outputs, written with libsndfile: FLAC (16-bit, the
// same samples as the WAV output), Ogg Vorbis, Ogg Opus (at 48 kHz, the
// rates Opus knows) and MP3. The file is written through a temporary name
// and put in place when finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cmd/dubcast/delivery/output_target.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/files.h"

struct sf_private_tag;
struct SRC_STATE_tag;

namespace dubcast {

struct SndfileLibrary;

// The file libsndfile writes through, and the first error it met there.
struct EncodedFile {
  base::PendingFile pending;
  std::optional<base::Error> error;
};

struct AudioEncoder {
  const SndfileLibrary* library = nullptr;
  std::unique_ptr<EncodedFile> file;  // libsndfile holds its address
  std::unique_ptr<sf_private_tag, int (*)(sf_private_tag*)> sound{nullptr, nullptr};
  std::unique_ptr<SRC_STATE_tag, SRC_STATE_tag* (*)(SRC_STATE_tag*)> resampler{nullptr, nullptr};
  OutputKind kind = OutputKind::Flac;
  std::vector<int16_t> pcm;  // FLAC's samples, as the WAV output stores them
  std::vector<float> input;  // Opus's samples before and after the rate change
  std::vector<float> resampled;
};

// Whether this run can write these outputs; the error says why not: a
// build without libsndfile, or a libsndfile that cannot be loaded.
base::Result<void> checkEncoder();

// Errors: "open <path>: <reason>", "<format> encoder: <libsndfile's reason>".
base::Result<AudioEncoder> createEncoder(const OutputTarget& target, int64_t sampleRate);

base::Result<void> encodeSamples(AudioEncoder& encoder, std::span<const double> samples);

// Flushes the encoder and puts the file in place.
base::Result<void> finishEncoder(AudioEncoder& encoder);

}  // namespace dubcast
