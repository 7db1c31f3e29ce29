/*
 * Decodes an MP3 file from its start and passes the samples to a callback block by block. The loop
 * reads until mpg123 reports the end, and a format notice sets the rate handed over with the
 * blocks that follow. Too long a duration, a changed rate or no samples at all end in an error.
 */
#include "internal/audio/mp3_audio.h"

#include <mpg123.h>

#include <string>
#include <vector>

#include "internal/audio/mp3_reader.h"

namespace audio {

base::Result<void> decodeMP3(base::File& file, base::Duration longest, const DecodedBlock& block) {
  const Mp3Handle owned = TRY(newMp3Handle(false));
  mpg123_handle* handle = owned.get();
  if (auto r = file.seek(0); !r) return base::wrap("mp3", r.error());
  TRY_VOID(checkMp3(handle, openMp3Stream(handle, file)));

  const double longestSeconds = std::chrono::duration<double>(longest).count();
  int sampleRate = 0;
  std::uint64_t decoded = 0;
  std::vector<short> samples(16384);
  for (;;) {
    size_t done = 0;
    const int status = mpg123_read(handle, samples.data(), samples.size() * sizeof(short), &done);
    const size_t count = done / sizeof(short);
    // Samples are taken before the status is looked at, since a read can deliver data together
    // with a notice or the end.
    if (count > 0) {
      decoded += count;
      // With a limit of 10 s at 48000 the count may reach 480000; the block that passes it is not
      // handed on.
      if (static_cast<double>(decoded) > longestSeconds * sampleRate) {
        return base::fail("mp3: the audio lasts longer than " + base::durationText(longest));
      }
      // The next read overwrites the buffer, so block must use or copy the span before it returns.
      TRY_VOID(block(std::span(samples).first(count), sampleRate));
    }
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      TRY_VOID(checkMp3(handle, mpg123_getformat(handle, &rate, &channels, &encoding)));
      // Zero means no format seen yet; a repeated notice with the same rate passes.
      if (sampleRate != 0 && rate != sampleRate) {
        return base::fail("mp3: the sample rate changes midway");
      }
      sampleRate = static_cast<int>(rate);
    } else if (status == MPG123_DONE) {
      break;
    } else {
      TRY_VOID(checkMp3(handle, status));
    }
  }
  if (decoded == 0) return base::fail("mp3: no MPEG audio frame found");
  return {};
}

}  // namespace audio
