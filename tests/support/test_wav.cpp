#include "tests/support/test_wav.h"

#include <gtest/gtest.h>

#include "internal/base/platform/file.h"
#include "tests/support/scratch.h"

namespace kit::testing {

WavContent readWav(const std::string& path) {
  auto file = base::openFile(path, base::OpenMode::Read);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path << ": " << file.error().message;
    return {};
  }
  const auto header = audio::readHeader(*file);
  if (!header) {
    ADD_FAILURE() << path << " is no WAV file: " << header.error().error.message;
    return {};
  }
  std::string frames = readAll(path).substr(header->dataOffset);
  if (header->dataSize != audio::kUnknownSize && header->dataSize < frames.size()) {
    frames.resize(header->dataSize);
  }
  return {*header, std::move(frames)};
}

std::vector<int16_t> pcm16Samples(const std::string& path) {
  const WavContent wav = readWav(path);
  EXPECT_EQ(wav.header.format.bitsPerSample, 16) << path;
  std::vector<int16_t> samples;
  for (size_t i = 0; i + 1 < wav.frames.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<unsigned char>(wav.frames[i]) |
                                           static_cast<unsigned char>(wav.frames[i + 1]) << 8));
  }
  return samples;
}

}  // namespace kit::testing
