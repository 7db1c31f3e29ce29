// The speech service's output formats that a cache clip can be made from:
// raw PCM at any rate and MP3, both turned into the cache's 44.1 kHz WAV.
#pragma once

#include <cstdint>
#include <string_view>

#include "internal/base/core/error.h"

namespace dubcast {

// The format clips were always made in; the only one not named in the
// clip's checksum, so that caches made with it stay valid.
inline constexpr std::string_view kDefaultOutputFormat = "pcm_44100";

struct OutputFormat {
  bool MP3 = false;    // else 16-bit little-endian mono PCM
  int SampleRate = 0;  // as the name states it
};

// "pcm_<rate>", "mp3_<rate>" or "mp3_<rate>_<kbps>", the rate between 8000
// and 192000. Any other name fails with: unsupported output format "<name>"
// (use pcm_<rate> or mp3_<rate>_<kbps>)
base::Result<OutputFormat> parseOutputFormat(std::string_view name);

// The largest answer taken for a clip: one hour of PCM (at the format's
// rate, or at 44.1 kHz for MP3), far beyond any real clip.
std::uint64_t maxAnswerBytes(const OutputFormat& format);

}  // namespace dubcast
