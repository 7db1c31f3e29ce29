/*
 * Decodes MP3 through an mpg123 handle into 16-bit stereo frames. openMp3 restricts the output
 * formats before it opens the stream, then reads the first format, whose rate holds for the whole
 * input. readMp3Frames pulls blocks until it sets the decoder's ended flag, after which it returns
 * 0.
 */
#include "internal/chopwave/mp3_reader.h"

#include <mpg123.h>

#include <string>

namespace chopwave {
namespace {

base::Result<void> check(mpg123_handle* handle, int status) {
  if (status == MPG123_OK) return {};
  return base::fail(std::string("mp3: ") + mpg123_strerror(handle));
}

}  // namespace

// Also runs on openMp3's early returns, since the handle is owned from its creation.
void Mp3Closer::operator()(mpg123_handle_struct* handle) const {
  mpg123_close(handle);
  mpg123_delete(handle);
}

base::Result<Mp3Decoder> openMp3(int fd) {
  // Runs once per process; the stored result makes a failure come back on each later call.
  static const int initialised = mpg123_init();  // a no-op in current versions
  if (initialised != MPG123_OK) {
    return base::fail("mp3: " + std::string(mpg123_plain_strerror(initialised)));
  }
  int status = MPG123_OK;
  Mp3Decoder decoder{.handle = {mpg123_new(nullptr, &status), {}}, .format = {}};
  if (!decoder.handle) return base::fail("mp3: " + std::string(mpg123_plain_strerror(status)));
  mpg123_handle* handle = decoder.handle.get();

  // Nothing on the terminal; 16-bit stereo at whatever rate the stream has.
  TRY_VOID(
      check(handle, mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0)));
  // Clears the accepted formats, so that just the ones added below remain: each rate the library
  // supports, in 16-bit stereo.
  TRY_VOID(check(handle, mpg123_format_none(handle)));
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; i++) {
    TRY_VOID(check(handle, mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16)));
  }

  TRY_VOID(check(handle, mpg123_open_fd(handle, fd)));
  long rate = 0;
  int channels = 0, encoding = 0;
  status = mpg123_getformat(handle, &rate, &channels, &encoding);
  if (status == MPG123_DONE) return base::fail("mp3: no MPEG audio frame found");
  TRY_VOID(check(handle, status));
  decoder.format = AudioFormat{.Rate = rate, .Channels = 2, .BytesPerSample = 2};
  return decoder;
}

size_t readMp3Frames(Mp3Decoder& decoder, std::span<uint8_t> buffer) {
  mpg123_handle* handle = decoder.handle.get();
  // A read can report a new format without delivering bytes, so it is repeated until there are
  // bytes or the input has ended.
  while (!decoder.ended) {
    size_t done = 0;
    const int status = mpg123_read(handle, buffer.data(), buffer.size(), &done);
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(handle, &rate, &channels, &encoding);
      decoder.ended = rate != decoder.format.Rate;
    } else if (status != MPG123_OK) {
      decoder.ended = true;  // the end, or a decoding problem: the input ends here
    }
    // Bytes that arrive together with the end are still handed out; the next call returns 0. A
    // frame is 2 channels of 2 bytes.
    if (done > 0) return done - done % 4;
  }
  return 0;
}

}  // namespace chopwave
