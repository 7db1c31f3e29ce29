/*
 * Encodes a stream of samples to FLAC, Vorbis, Opus or MP3 through libsndfile, which does its
 * reading and writing on a pending file by way of callbacks. createEncoder opens the file,
 * encodeSamples is called for each block, and finishEncoder must come last, since only it commits
 * the file. The callbacks can return no more than a number, so they leave the cause of a failure
 * in EncodedFile, where it takes precedence over libsndfile's own message. Opus samples pass
 * through a rate converter first; the other formats are written at the rate given.
 */
#include "cmd/dubcast/delivery/output_encoder.h"

#include <samplerate.h>

#include <cstdio>

#include "cmd/dubcast/delivery/sndfile_library.h"
#include "internal/audio/wav_file.h"

namespace dubcast {
namespace {

constexpr int kOpusRate = 48000;

EncodedFile& encodedFile(void* data) { return *static_cast<EncodedFile*>(data); }

// libsndfile's file operations on the pending file, keeping the first
// error so that the report names its cause.
sf_count_t keepError(EncodedFile& file, const base::Error& error) {
  if (!file.error) file.error = error;
  return -1;
}

sf_count_t fileLength(void* data) {
  EncodedFile& file = encodedFile(data);
  auto size = file.pending.file.size();
  return size ? static_cast<sf_count_t>(*size) : keepError(file, size.error());
}

sf_count_t seekFile(sf_count_t offset, int whence, void* data) {
  EncodedFile& file = encodedFile(data);
  base::File& f = file.pending.file;
  // The offset counts from the start, the current position or the end: with SEEK_END, an offset of
  // -10 in a file of 100 bytes leads to 90.
  auto base = whence == SEEK_SET   ? base::Result<uint64_t>(0)
              : whence == SEEK_CUR ? f.position()
                                   : f.size();
  if (!base) return keepError(file, base.error());
  const sf_count_t to = static_cast<sf_count_t>(*base) + offset;
  if (to < 0) return -1;
  if (auto seeked = f.seek(static_cast<uint64_t>(to)); !seeked) {
    return keepError(file, seeked.error());
  }
  return to;
}

sf_count_t readFile(void* buffer, sf_count_t count, void* data) {
  EncodedFile& file = encodedFile(data);
  auto got = file.pending.file.read(buffer, static_cast<size_t>(count));
  return got ? static_cast<sf_count_t>(*got) : keepError(file, got.error());
}

sf_count_t writeFile(const void* buffer, sf_count_t count, void* data) {
  EncodedFile& file = encodedFile(data);
  auto written = file.pending.file.write(
      std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(count)));
  // libsndfile expects the number of bytes written; anything less than count tells it that the
  // write failed.
  return written ? count : keepError(file, written.error());
}

sf_count_t tellFile(void* data) {
  EncodedFile& file = encodedFile(data);
  auto at = file.pending.file.position();
  return at ? static_cast<sf_count_t>(*at) : keepError(file, at.error());
}

// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO kFileIo{fileLength, seekFile, readFile, writeFile, tellFile};

int formatOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::Flac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case OutputKind::Ogg:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case OutputKind::Opus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    default:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
}

const char* formatName(OutputKind kind) {
  switch (kind) {
    case OutputKind::Flac:
      return "FLAC";
    case OutputKind::Ogg:
      return "Vorbis";
    case OutputKind::Opus:
      return "Opus";
    default:
      return "MP3";
  }
}

// The error of a failed libsndfile call: the file's own when it had one.
std::unexpected<base::Error> encoderError(const AudioEncoder& encoder) {
  if (const auto& error = encoder.file->error) return std::unexpected(*error);
  return base::fail(std::string(formatName(encoder.kind)) +
                    " encoder: " + encoder.library->strerror(encoder.sound.get()));
}

base::Result<void> writeDoubles(AudioEncoder& encoder, std::span<const double> samples) {
  const auto count = static_cast<sf_count_t>(samples.size());
  // A count short of the one asked for is libsndfile's sign of an error.
  if (encoder.library->writeDouble(encoder.sound.get(), samples.data(), count) != count) {
    return encoderError(encoder);
  }
  return {};
}

base::Result<void> writeFloats(AudioEncoder& encoder, std::span<const float> samples) {
  const auto count = static_cast<sf_count_t>(samples.size());
  if (encoder.library->writeFloat(encoder.sound.get(), samples.data(), count) != count) {
    return encoderError(encoder);
  }
  return {};
}

// Passes the samples through the 44.1-to-48 kHz converter; at the end
// (empty samples, last) what it still holds comes out.
base::Result<void> resampleAndWrite(AudioEncoder& encoder, std::span<const double> samples,
                                    bool last) {
  // The converter works on floats, so the doubles are copied over. Both buffers live in the
  // encoder and keep their memory from block to block.
  encoder.input.assign(samples.begin(), samples.end());
  SRC_DATA data{};
  data.data_in = encoder.input.data();
  data.input_frames = static_cast<long>(encoder.input.size());
  data.src_ratio = static_cast<double>(kOpusRate) / 44100.0;
  data.end_of_input = last ? 1 : 0;
  // The ratio is about 1.09, so twice the input is ample: 1,000 samples become about 1,088 and get
  // room for 6,096. The fixed 4096 gives the final call, which has no input, somewhere to put what
  // is left.
  encoder.resampled.resize(encoder.input.size() * 2 + 4096);
  for (;;) {
    data.data_out = encoder.resampled.data();
    data.output_frames = static_cast<long>(encoder.resampled.size());
    if (const int code = src_process(encoder.resampler.get(), &data); code != 0) {
      return base::fail(std::string("resampling for Opus: ") + src_strerror(code));
    }
    TRY_VOID(writeFloats(
        encoder, std::span(encoder.resampled).first(static_cast<size_t>(data.output_frames_gen))));
    data.data_in += data.input_frames_used;
    data.input_frames -= data.input_frames_used;
    // A normal block is done once its input is used up, even if the converter holds some of it
    // back. The last call goes on until a round yields nothing, or the end of the sound would be
    // lost.
    if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) return {};
  }
}

}  // namespace

base::Result<void> checkEncoder() {
  TRY(sndfileLibrary());
  return {};
}

base::Result<AudioEncoder> createEncoder(const OutputTarget& target, int64_t sampleRate) {
  AudioEncoder encoder;
  encoder.library = TRY(sndfileLibrary());
  encoder.kind = target.kind;
  // Kept on the heap because libsndfile gets this address below, and it must stay the same when
  // the encoder is moved out to the caller.
  encoder.file = std::make_unique<EncodedFile>(
      EncodedFile{TRY(base::createOutputFile(target.path, 0666)), std::nullopt});
  SF_INFO info{};
  info.samplerate = target.kind == OutputKind::Opus ? kOpusRate : static_cast<int>(sampleRate);
  info.channels = 1;
  info.format = formatOf(target.kind);
  // The library's close function goes along as the deleter, so an encoder given up halfway still
  // closes its handle. sound is declared after file and thus destroyed first, while the callbacks
  // can still reach the file.
  encoder.sound = {encoder.library->openVirtual(&kFileIo, SFM_WRITE, &info, encoder.file.get()),
                   encoder.library->close};
  if (!encoder.sound) return encoderError(encoder);
  // Samples beyond full scale are clipped where libsndfile converts them to integers, instead of
  // wrapping round to the opposite sign.
  encoder.library->command(encoder.sound.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (target.kind == OutputKind::Opus) {
    int code = 0;
    encoder.resampler = {src_new(SRC_SINC_MEDIUM_QUALITY, 1, &code), src_delete};
    if (!encoder.resampler)
      return base::fail(std::string("resampling for Opus: ") + src_strerror(code));
  }
  return encoder;
}

base::Result<void> encodeSamples(AudioEncoder& encoder, std::span<const double> samples) {
  switch (encoder.kind) {
    case OutputKind::Flac: {
      encoder.pcm.resize(samples.size());
      // Converted here and not by libsndfile, so that rounding is the same as in the WAV output.
      for (size_t i = 0; i < samples.size(); i++) encoder.pcm[i] = audio::pcm16Sample(samples[i]);
      const auto count = static_cast<sf_count_t>(samples.size());
      if (encoder.library->writeShort(encoder.sound.get(), encoder.pcm.data(), count) != count) {
        return encoderError(encoder);
      }
      return {};
    }
    case OutputKind::Opus:
      return resampleAndWrite(encoder, samples, false);
    default:
      return writeDoubles(encoder, samples);
  }
}

base::Result<void> finishEncoder(AudioEncoder& encoder) {
  // Must come before the close, since the samples still held in the converter have to reach the
  // encoder.
  if (encoder.kind == OutputKind::Opus) TRY_VOID(resampleAndWrite(encoder, {}, true));
  // release gives up ownership, so the deleter does not close the handle a second time. Closing
  // writes what the encoder still holds, which is why errors are checked after it.
  const int code = encoder.library->close(encoder.sound.release());
  if (const auto& error = encoder.file->error) return std::unexpected(*error);
  if (code != 0) {
    return base::fail(std::string(formatName(encoder.kind)) +
                      " encoder: " + encoder.library->errorNumber(code));
  }
  // Reached only when every step before has succeeded, so a failed run does not put a partial file
  // in the output's place.
  return encoder.file->pending.commit();
}

}  // namespace dubcast
