// Decodes every frame_*.png of a folder with libspng to 8-bit RGB, reading
// each file into one reused buffer and decoding into another: the least
// work any slide extractor must do on these frames. Prints the frame count.
#include <spng.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <frame folder>\n", argv[0]);
    return 2;
  }
  std::vector<char> file;
  std::vector<unsigned char> pixels;
  size_t frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    const std::string name = entry.path().filename();
    if (!name.starts_with("frame_") || !name.ends_with(".png")) continue;
    file.resize(entry.file_size());
    std::FILE* in = std::fopen(entry.path().c_str(), "rb");
    const bool read = in != nullptr && std::fread(file.data(), 1, file.size(), in) == file.size();
    if (in != nullptr) std::fclose(in);
    if (!read) {
      std::fprintf(stderr, "%s: cannot read\n", entry.path().c_str());
      return 1;
    }
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    size_t size = 0;
    int error = spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
    if (error == 0) {
      pixels.resize(size);
      error = spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGB8, 0);
    }
    spng_ctx_free(ctx);
    if (error != 0) {
      std::fprintf(stderr, "%s: %s\n", entry.path().c_str(), spng_strerror(error));
      return 1;
    }
    frames++;
  }
  std::printf("%zu\n", frames);
  return 0;
}
