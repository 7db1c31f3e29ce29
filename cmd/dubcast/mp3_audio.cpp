#include "cmd/dubcast/mp3_audio.h"
#include "internal/chopwave/mp3_reader.h"

#include <mpg123.h>

#include <memory>
#include <string>

namespace dubcast {
namespace {

constexpr size_t kMaxSeconds = 3600;

struct HandleCloser {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

base::Result<void> check(mpg123_handle* handle, int status) {
  if (status == MPG123_OK) return {};
  return base::fail(std::string("mp3: ") + mpg123_strerror(handle));
}

}  // namespace

base::Result<DecodedAudio> decodeMP3(base::File& file) {
  static const int initialised = mpg123_init();  // a no-op in current versions
  if (initialised != MPG123_OK) {
    return base::fail(std::string("mp3: ") + mpg123_plain_strerror(initialised));
  }
  int status = MPG123_OK;
  const std::unique_ptr<mpg123_handle, HandleCloser> owned(mpg123_new(nullptr, &status));
  if (!owned) return base::fail(std::string("mp3: ") + mpg123_plain_strerror(status));
  mpg123_handle* handle = owned.get();

  // Nothing on the terminal; 16-bit mono (a stereo stream mixed) at any rate.
  TRY_VOID(check(handle, mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0)));
  TRY_VOID(check(handle, mpg123_format_none(handle)));
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; i++) {
    TRY_VOID(check(handle, mpg123_format(handle, rates[i], MPG123_MONO, MPG123_ENC_SIGNED_16)));
  }
  if (auto r = file.seek(0); !r) return base::wrap("mp3", r.error());
  TRY_VOID(check(handle, chopwave::openMp3Stream(handle, file)));

  DecodedAudio audio;
  std::vector<short> block(16384);
  for (;;) {
    size_t done = 0;
    status = mpg123_read(handle, block.data(), block.size() * sizeof(short), &done);
    audio.Samples.insert(audio.Samples.end(), block.begin(),
                         block.begin() + static_cast<std::ptrdiff_t>(done / sizeof(short)));
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      TRY_VOID(check(handle, mpg123_getformat(handle, &rate, &channels, &encoding)));
      if (audio.SampleRate != 0 && rate != audio.SampleRate) {
        return base::fail("mp3: the sample rate changes midway");
      }
      audio.SampleRate = static_cast<int>(rate);
    } else if (status == MPG123_DONE) {
      break;
    } else {
      TRY_VOID(check(handle, status));
    }
    if (audio.Samples.size() > kMaxSeconds * static_cast<size_t>(audio.SampleRate)) {
      return base::fail("mp3: the audio is longer than one hour");
    }
  }
  if (audio.Samples.empty()) return base::fail("mp3: no MPEG audio frame found");
  return audio;
}

}  // namespace dubcast
