#include "tests/support/test_images.h"

#include <spng.h>

#include <memory>

#include "internal/base/platform/files.h"

namespace kit::testing {

using framedeck::Image;

Image solidImage(int width, int height, Rgb color, int x0, int y0) {
  Image image;
  image.bounds = {x0, y0, x0 + width, y0 + height};
  for (int i = 0; i < width * height; i++)
    image.rgb8.insert(image.rgb8.end(), color.begin(), color.end());
  return image;
}

base::Result<Image> readPng(const std::string& path) {
  const std::string file = TRY(base::readFile(path));
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
  auto failed = [](int error) { return base::fail(std::string("png: ") + spng_strerror(error)); };
  if (int e = spng_set_png_buffer(ctx.get(), file.data(), file.size()); e != 0) return failed(e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr); e != 0) return failed(e);
  spng_trns trns{};
  if (ihdr.bit_depth > 8 || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
      ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || spng_get_trns(ctx.get(), &trns) == 0) {
    return base::fail("png: samples of more than 8 bits or alpha");
  }
  Image image;
  image.bounds = {0, 0, static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)};
  size_t size = 0;
  int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size);
  if (e == 0) {
    image.rgb8.resize(size);
    e = spng_decode_image(ctx.get(), image.rgb8.data(), size, SPNG_FMT_RGB8, 0);
  }
  // The chunks after the image data, up to IEND: a file cut short fails here.
  if (e == 0) e = spng_decode_chunks(ctx.get());
  if (e != 0) return failed(e);
  return image;
}

}  // namespace kit::testing
