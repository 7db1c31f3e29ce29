// MP3 input through libmpg123: MPEG audio Layer III (and I/II), tags
// skipped, always delivered as 16-bit stereo at the stream's rate; a mono
// stream comes in both channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "internal/base/error.h"
#include "internal/chopwave/audio_format.h"

struct mpg123_handle_struct;

namespace chopwave {

struct Mp3Closer {
  void operator()(mpg123_handle_struct* handle) const;
};

struct Mp3Decoder {
  std::unique_ptr<mpg123_handle_struct, Mp3Closer> handle;
  AudioFormat format;
  bool ended = false;
};

// Starts decoding the open file fd (which stays the caller's) and finds the
// first frame. A file the decoder rejects fails with "mp3: " and its text.
base::Result<Mp3Decoder> openMp3(int fd);

// Decodes whole frames into buffer (a multiple of 4 bytes) and returns the
// bytes written; 0 at the end. A decoding problem after the audio started,
// or a change of the sample rate, ends the input there.
size_t readMp3Frames(Mp3Decoder& decoder, std::span<uint8_t> buffer);

}  // namespace chopwave
