// What the cache takes as a clip: a whole 16-bit mono WAV file at 44100
// samples per second, as every clip is stored. A clip that another run,
// another machine or a broken download left in any other shape is made
// again instead of breaking this run and every later one.
#pragma once

#include <string>

#include "cmd/dubcast/report.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace dubcast {

// Whether the open file (read from its start; its offset moves) is a
// clip. The error says what it is instead ("not a WAV file: PCM chunk not
// found", "a 2-channel 8-bit WAV at 48000 Hz, not 16-bit mono at 44100 Hz",
// "its samples are cut short: 10 of 88200 bytes").
base::Result<void> checkClip(base::File& file);

// True when path holds a clip. Anything else found there is moved aside to
// path + ".bad" with a warning, so that it is made again; the error
// is a failure to move it.
base::Result<bool> takeLocalClip(const std::string& path, Report& report);

}  // namespace dubcast
