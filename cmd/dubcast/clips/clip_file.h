// Cached clips as the render reads them: measured from their ends and
// copied into the output in blocks, without a pass through 64-bit samples
// where the clip is 16-bit (every clip this tool stores). The results are
// those of loadPCMAudio, trimEndSilence and appendSamples, to the byte.
#pragma once

#include <cstdint>
#include <string>

#include "internal/audio/pcm_audio.h"
#include "internal/audio/wav_file.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct ClipMeasure {
  int64_t length = 0;  // samples left by trimEndSilence
  // The largest |sample| of the trimmed clip where it can pass full scale
  // (samples deeper than 16 bits); 0 for other clips, whose peak never
  // changes the mix.
  double peak = 0;
};

// trimEndSilence's quiet test on a 16-bit value v: |v * 2^-15| <= 0.001.
constexpr bool isQuietSample16(int16_t v) { return v >= -32 && v <= 32; }

// Errors as loadPCMAudio's. buffer is scratch space for deeper clips.
base::Result<ClipMeasure> measureClip(const std::string& path, audio::PCMAudio& buffer);

// Appends the first `length` samples of the clip divided by divisor.
// Errors as loadPCMAudio's, and "clip <path> changed while mixing" when the
// clip no longer has the length it was measured at.
base::Result<void> appendClip(audio::WavWriter& writer, const std::string& path, int64_t length,
                              double divisor, audio::PCMAudio& buffer);

// The clip's samples without trailing silence, into buffer. Errors as
// appendClip's.
base::Result<void> loadTrimmedClip(const std::string& path, int64_t length,
                                   audio::PCMAudio& buffer);

}  // namespace dubcast
