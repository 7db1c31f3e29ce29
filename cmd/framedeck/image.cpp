/*
 * Measures an image from its bounds and encodes its RGB samples as a PNG held in memory. pngFileOf
 * sets up a libspng encoder, describes the image, encodes it in one call and copies the finished
 * buffer into a string; a libspng failure along the way becomes an error with a "png: " prefix.
 */
#include "cmd/framedeck/image.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace framedeck {
namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

auto pngError(int code) { return base::fail(std::string("png: ") + spng_strerror(code)); }

}  // namespace

int64_t imageWidth(const Image& image) {
  // Reversed bounds count as zero width, so the cast to uint32_t in pngFileOf never sees a
  // negative number.
  return std::max(0, image.bounds.maxX - image.bounds.minX);
}

int64_t imageHeight(const Image& image) {
  return std::max(0, image.bounds.maxY - image.bounds.minY);
}

base::Result<std::string> pngFileOf(const Image& image) {
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return base::fail("png: out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(imageWidth(image));
  ihdr.height = static_cast<uint32_t>(imageHeight(image));
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  // PNG has no zero width or height, so an empty image fails here.
  if (int e = spng_set_ihdr(ctx.get(), &ihdr); e != 0) return pngError(e);
  if (int e = spng_encode_image(ctx.get(), image.rgb8.data(), image.rgb8.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE);
      e != 0) {
    return pngError(e);
  }
  size_t size = 0;
  int e = 0;
  // The caller owns the buffer libspng hands over and must release it with free. The call also
  // fills size and e, so e is checked before the bytes are used.
  const std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &e),
                                                        &std::free);
  if (e != 0) return pngError(e);
  // The explicit size matters, since PNG data contains zero bytes.
  return std::string(static_cast<const char*>(png.get()), size);
}

}  // namespace framedeck
