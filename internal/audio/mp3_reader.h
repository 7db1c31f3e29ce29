// MP3 input through libmpg123: MPEG audio Layer III (and I/II), tags
// skipped, always delivered as 16-bit stereo at the stream's rate; a mono
// stream comes in both channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "internal/audio/audio_format.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

struct mpg123_handle_struct;

namespace audio {

struct Mp3Closer {
  void operator()(mpg123_handle_struct* handle) const;
};
using Mp3Handle = std::unique_ptr<mpg123_handle_struct, Mp3Closer>;

// A damaged stretch of the stream, in frames of audio: where it began and
// how much audio it held, now silence.
struct Mp3Gap {
  int64_t at = 0;
  int64_t frames = 0;
};

struct Mp3Decoder {
  Mp3Handle handle;
  base::File* file = nullptr;
  AudioFormat format;
  bool ended = false;

  // The kind of MPEG frame the stream holds, from its first frame: a frame
  // of another kind found after a resync is a false start within damage.
  int version = 0;
  int layer = 0;

  int64_t nextFrameAt = -1;          // file offset just after the last good frame
  int64_t goodFrameBytes = 0;        // bytes and count of the good frames, whose
  int64_t goodFrames = 0;            // mean measures the audio a gap held
  int64_t timeline = 0;              // frames of audio decoded, silence included
  int64_t silence = 0;               // frames of silence not yet delivered
  std::span<const uint8_t> decoded;  // the last frame's audio not yet delivered

  std::vector<Mp3Gap> gaps;  // found since the caller last cleared them
};

// A decoder that prints nothing and gives 16-bit samples at whatever rate
// the stream has: stereo (a mono stream in both channels) or mono (a stereo
// stream mixed). Errors: "mp3: " and the library's text.
base::Result<Mp3Handle> newMp3Handle(bool stereo);

// The library's text for a status other than success, as "mp3: <text>".
base::Result<void> checkMp3(mpg123_handle_struct* handle, int status);

// Has the decoder read file (from where it stands; the file must stay where
// it is while the decoder reads it) through the File interface, whatever
// the platform's handles. Returns the decoder's status.
int openMp3Stream(mpg123_handle_struct* handle, base::File& file);

// Starts decoding the open file (which stays the caller's, and must stay
// where it is while the decoder reads it) and finds the first frame. A file
// the decoder rejects fails with "mp3: " and its text.
base::Result<Mp3Decoder> openMp3(base::File& file);

// Decodes into buffer (a multiple of 4 bytes) and returns the bytes written;
// 0 at the end. Damaged data within the stream is skipped up to the next
// good frame, and the audio it held (measured by the mean size of the good
// frames) becomes silence, so that what follows keeps its time; each such
// stretch is added to gaps. A problem the decoder cannot pass ends the
// input there, as does a stream whose rate changes for good.
size_t readMp3Frames(Mp3Decoder& decoder, std::span<uint8_t> buffer);

}  // namespace audio
