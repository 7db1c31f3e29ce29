// The speech service's output formats that a cache clip can be made from:
// raw PCM at any rate and MP3, both turned into the cache's 44.1 kHz WAV.
#pragma once

#include <cstdint>
#include <string_view>

#include "internal/base/core/duration.h"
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

// The longest a clip of this text can take to say: a quarter of a second a
// byte (three times the time of a slow speaker at the slowest speed, a
// letter being one byte or more), and never under 30 seconds.
base::Duration longestClip(std::string_view text);

// The most bytes an answer lasting duration takes: its PCM at the format's
// rate, or MP3 at the highest bit rate (320 kbit/s).
std::uint64_t answerBytes(const OutputFormat& format, base::Duration duration);

}  // namespace dubcast
