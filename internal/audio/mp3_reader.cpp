#include "internal/audio/mp3_reader.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace audio {
namespace {

constexpr size_t kFrameBytes = 4;  // 16-bit stereo
constexpr int64_t kId3v1Bytes = 128;

base::Result<void> check(mpg123_handle* handle, int status) { return checkMp3(handle, status); }

// Whether the bytes at offset are an ID3v1 tag, which files joined end to
// end carry between their frames.
bool id3v1TagAt(base::File& file, int64_t offset) {
  char marker[3] = {};
  const auto got = file.readAt(marker, sizeof marker, static_cast<uint64_t>(offset));
  return got && *got == sizeof marker && std::string_view(marker, sizeof marker) == "TAG";
}

// The decoder reads the file through these, whatever the platform's handles.
mpg123_ssize_t readFile(void* file, void* buffer, size_t size) {
  const auto got = static_cast<base::File*>(file)->read(buffer, size);
  return got ? static_cast<mpg123_ssize_t>(*got) : -1;
}

off_t seekFile(void* handle, off_t offset, int whence) {
  auto& file = *static_cast<base::File*>(handle);
  // The decoder asks where it is (SEEK_CUR 0) and seeks from the start or the end.
  int64_t target = offset;
  if (whence == SEEK_END) {
    const auto size = file.size();
    if (!size) return -1;
    target += static_cast<int64_t>(*size);
  } else if (whence == SEEK_CUR) {
    const auto at = file.position();
    if (!at) return -1;
    target += static_cast<int64_t>(*at);
  }
  if (target < 0 || !file.seek(static_cast<uint64_t>(target))) return -1;
  return static_cast<off_t>(target);
}

// The audio that the bytes skipped between the last good frame and the one
// at frameAt held, which becomes silence. Tags there are no loss: an ID3v2
// tag, which the decoder reads, or an ID3v1 tag.
void measureGap(Mp3Decoder& d, int64_t frameAt) {
  mpg123_handle* handle = d.handle.get();
  int64_t skipped = frameAt - d.nextFrameAt;
  if (d.nextFrameAt < 0 || skipped <= 0) return;
  if ((mpg123_meta_check(handle) & MPG123_NEW_ID3) != 0) {
    mpg123_id3(handle, nullptr, nullptr);  // takes note of the tag
    return;
  }
  if (skipped >= kId3v1Bytes && id3v1TagAt(*d.file, d.nextFrameAt)) skipped -= kId3v1Bytes;
  const double meanFrameBytes =
      static_cast<double>(d.goodFrameBytes) / static_cast<double>(d.goodFrames);
  const auto lostFrames = std::llround(static_cast<double>(skipped) / meanFrameBytes);
  if (lostFrames <= 0) return;
  const Mp3Gap gap{.at = d.timeline, .frames = lostFrames * mpg123_spf(handle)};
  d.gaps.push_back(gap);
  d.silence += gap.frames;
  d.timeline += gap.frames;
}

// Decodes the next good frame into decoder.decoded, after measuring the gap
// before it. False at the end of the input.
bool decodeNextFrame(Mp3Decoder& d) {
  mpg123_handle* handle = d.handle.get();
  for (;;) {
    const off_t before = mpg123_tell_stream(handle);
    off_t number = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int status = mpg123_decode_frame(handle, &number, &audio, &bytes);
    // A new format comes before a frame of another rate; such frames are
    // skipped below. An error is passed over while the decoder moves on.
    if (status == MPG123_NEW_FORMAT) continue;
    if (status != MPG123_OK) {
      if (status == MPG123_DONE || mpg123_tell_stream(handle) <= before) break;
      continue;
    }
    mpg123_frameinfo info{};
    mpg123_info(handle, &info);
    if (info.version != d.version || info.layer != d.layer || info.rate != d.format.Rate) continue;
    const int64_t frameAt = mpg123_framepos(handle);
    measureGap(d, frameAt);
    d.nextFrameAt = frameAt + info.framesize;
    d.goodFrameBytes += info.framesize;
    d.goodFrames++;
    d.decoded = {audio, bytes - bytes % kFrameBytes};
    d.timeline += static_cast<int64_t>(d.decoded.size() / kFrameBytes);
    return true;
  }
  d.ended = true;
  return false;
}

}  // namespace

int openMp3Stream(mpg123_handle_struct* handle, base::File& file) {
  const int status = mpg123_replace_reader_handle(handle, readFile, seekFile, nullptr);
  return status == MPG123_OK ? mpg123_open_handle(handle, &file) : status;
}

void Mp3Closer::operator()(mpg123_handle_struct* handle) const {
  mpg123_close(handle);
  mpg123_delete(handle);
}

base::Result<void> checkMp3(mpg123_handle* handle, int status) {
  if (status == MPG123_OK) return {};
  return base::fail(std::string("mp3: ") + mpg123_strerror(handle));
}

base::Result<Mp3Handle> newMp3Handle(bool stereo) {
  static const int initialised = mpg123_init();  // a no-op in current versions
  if (initialised != MPG123_OK) {
    return base::fail("mp3: " + std::string(mpg123_plain_strerror(initialised)));
  }
  int status = MPG123_OK;
  Mp3Handle owned(mpg123_new(nullptr, &status));
  if (!owned) return base::fail("mp3: " + std::string(mpg123_plain_strerror(status)));
  mpg123_handle* handle = owned.get();
  const long flags = stereo ? MPG123_QUIET | MPG123_FORCE_STEREO : MPG123_QUIET;
  TRY_VOID(checkMp3(handle, mpg123_param(handle, MPG123_ADD_FLAGS, flags, 0)));
  TRY_VOID(checkMp3(handle, mpg123_format_none(handle)));
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  const int channels = stereo ? MPG123_STEREO : MPG123_MONO;
  for (size_t i = 0; i < rateCount; i++) {
    TRY_VOID(checkMp3(handle, mpg123_format(handle, rates[i], channels, MPG123_ENC_SIGNED_16)));
  }
  return owned;
}

base::Result<Mp3Decoder> openMp3(base::File& file) {
  Mp3Handle owned = TRY(newMp3Handle(true));
  Mp3Decoder decoder{.handle = std::move(owned), .file = &file, .format = {}};
  mpg123_handle* handle = decoder.handle.get();
  // After damage, the search for the next frame goes on to the end.
  TRY_VOID(check(handle, mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0)));

  TRY_VOID(check(handle, openMp3Stream(handle, file)));
  long rate = 0;
  int channels = 0, encoding = 0;
  const int status = mpg123_getformat(handle, &rate, &channels, &encoding);
  if (status == MPG123_DONE) return base::fail("mp3: no MPEG audio frame found");
  TRY_VOID(check(handle, status));
  decoder.format = AudioFormat{.Rate = rate, .Channels = 2, .BytesPerSample = 2};
  mpg123_frameinfo info{};
  TRY_VOID(check(handle, mpg123_info(handle, &info)));
  decoder.version = info.version;
  decoder.layer = info.layer;
  mpg123_id3(handle, nullptr, nullptr);  // a leading tag is no gap
  return decoder;
}

size_t readMp3Frames(Mp3Decoder& decoder, std::span<uint8_t> buffer) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    const size_t room = buffer.size() - filled;
    if (decoder.silence > 0) {
      const size_t bytes = std::min(room, static_cast<size_t>(decoder.silence) * kFrameBytes);
      std::memset(buffer.data() + filled, 0, bytes);
      decoder.silence -= static_cast<int64_t>(bytes / kFrameBytes);
      filled += bytes;
    } else if (!decoder.decoded.empty()) {
      const size_t bytes = std::min(room, decoder.decoded.size());
      std::memcpy(buffer.data() + filled, decoder.decoded.data(), bytes);
      decoder.decoded = decoder.decoded.subspan(bytes);
      filled += bytes;
    } else if (decoder.ended || !decodeNextFrame(decoder)) {
      break;
    }
  }
  return filled;
}

}  // namespace audio
