// Writes a recorded talk's stand-in: 16-bit stereo at 44.1 kHz, phrases of
// tone and noise between pauses of a low noise floor, most of them too short
// to count as pauses and some between half a second and two seconds.
//   make_talk <minutes> <output.wav>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "internal/audio/wav.h"

namespace {

constexpr int kRate = 44100;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_talk <minutes> <output.wav>\n");
    return 2;
  }
  const int64_t frames = std::atoll(argv[1]) * 60 * kRate;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const auto header = audio::header(2, kRate, 16, static_cast<uint64_t>(frames * 4));
  std::fwrite(header.data(), 1, header.size(), out);

  std::mt19937 random(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<int16_t> block;
  bool speaking = true;
  for (int64_t done = 0; done < frames;) {
    const double seconds = speaking             ? 2 + 10 * unit(random)
                           : unit(random) < 0.7 ? 0.15 + 0.3 * unit(random)
                                                : 0.5 + 1.5 * unit(random);
    const int64_t length = std::min<int64_t>(frames - done, static_cast<int64_t>(seconds * kRate));
    const double pitch = 90 + 160 * unit(random), level = 3000 + 9000 * unit(random);
    block.resize(static_cast<size_t>(length) * 2);
    for (int64_t i = 0; i < length; i++) {
      double v;
      if (speaking) {
        const double t = static_cast<double>(i) / kRate;
        const double syllables = 0.55 + 0.45 * std::sin(2 * M_PI * 4 * t);
        v = level * syllables *
            (0.7 * std::sin(2 * M_PI * pitch * t) + 0.3 * (2 * unit(random) - 1));
      } else {
        v = 40 * (2 * unit(random) - 1);  // the room, well below the quiet threshold
      }
      block[2 * i] = static_cast<int16_t>(v);
      block[2 * i + 1] = static_cast<int16_t>(0.9 * v);
    }
    std::fwrite(block.data(), sizeof(int16_t), block.size(), out);
    done += length;
    speaking = !speaking;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
