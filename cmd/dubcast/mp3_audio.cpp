/*
 * Decodes an MP3 file block by block into one growing vector, taking the sample rate from the
 * decoder's format reports. The length is checked after each block, so an overlong stream is
 * stopped before it is decoded to its end.
 */
#include "cmd/dubcast/mp3_audio.h"

#include <mpg123.h>

#include <string>

#include "internal/chopwave/mp3_reader.h"

namespace dubcast {
namespace {

constexpr size_t kMaxSeconds = 3600;

}  // namespace

base::Result<DecodedAudio> decodeMP3(base::File& file) {
  const chopwave::Mp3Handle owned = TRY(chopwave::newMp3Handle(false));
  mpg123_handle* handle = owned.get();
  if (auto r = file.seek(0); !r) return base::wrap("mp3", r.error());
  TRY_VOID(chopwave::checkMp3(handle, chopwave::openMp3Stream(handle, file)));

  DecodedAudio audio;
  std::vector<short> block(16384);
  for (;;) {
    size_t done = 0;
    const int status = mpg123_read(handle, block.data(), block.size() * sizeof(short), &done);
    // Samples are taken before the status is looked at, since the last read may deliver some
    // together with MPG123_DONE. The count in done is in bytes, hence the division.
    audio.Samples.insert(audio.Samples.end(), block.begin(),
                         block.begin() + static_cast<std::ptrdiff_t>(done / sizeof(short)));
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      TRY_VOID(chopwave::checkMp3(handle, mpg123_getformat(handle, &rate, &channels, &encoding)));
      if (audio.SampleRate != 0 && rate != audio.SampleRate) {
        return base::fail("mp3: the sample rate changes midway");
      }
      audio.SampleRate = static_cast<int>(rate);
    } else if (status == MPG123_DONE) {
      break;
    } else {
      TRY_VOID(chopwave::checkMp3(handle, status));
    }
    // At 44100 Hz the limit is 3600 * 44100 = 158,760,000 samples.
    if (audio.Samples.size() > kMaxSeconds * static_cast<size_t>(audio.SampleRate)) {
      return base::fail("mp3: the audio is longer than one hour");
    }
  }
  if (audio.Samples.empty()) return base::fail("mp3: no MPEG audio frame found");
  return audio;
}

}  // namespace dubcast
