// PNG through libspng. Opaque sources of up to 8 bits per sample decode
// straight to 8-bit RGB; everything else (alpha, tRNS, 16-bit samples) to
// 16-bit RGBA that is then premultiplied.
#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cmd/framedeck/decoders.h"

namespace framedeck {
namespace {

// Deflate expands at most 1032:1, so image data larger than that multiple of
// the whole file cannot be in it: the header lies, and nothing is allocated.
constexpr int64_t kMaxDeflateRatio = 1032;

// Ancillary chunks (text, profiles) are kept in memory while decoding.
constexpr size_t kChunkLimit = size_t{1} << 26;

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

auto pngError(int code) { return base::fail(std::string("png: ") + spng_strerror(code)); }

int channelCount(uint8_t colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return 4;
    default:
      return 1;
  }
}

base::Result<void> checkSize(const spng_ihdr& ihdr, size_t fileSize) {
  const int64_t width = ihdr.width, height = ihdr.height;
  const int64_t rowBytes = (width * channelCount(ihdr.color_type) * ihdr.bit_depth + 7) / 8;
  if (width * height > kMaxPixels ||
      height * (1 + rowBytes) > kMaxDeflateRatio * static_cast<int64_t>(fileSize)) {
    return base::fail("png: image too large: " + std::to_string(width) + "x" +
                      std::to_string(height));
  }
  return {};
}

// Non-premultiplied 16-bit samples to premultiplied ones, as 16-bit colour
// reads: c * a / 65535, truncated.
void premultiply(std::vector<uint16_t>& rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    if (a == 0xffff) continue;
    for (size_t c = 0; c < 3; c++) rgba[i + c] = static_cast<uint16_t>(rgba[i + c] * a / 0xffff);
  }
}

}  // namespace

base::Result<void> decodePng(std::span<const uint8_t> data, Image& image) {
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx) return base::fail("png: out of memory");
  spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit);
  if (int e = spng_set_png_buffer(ctx.get(), data.data(), data.size()); e != 0) return pngError(e);

  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr); e != 0) return pngError(e);
  TRY_VOID(checkSize(ihdr, data.size()));

  spng_trns trns{};
  const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
  const bool hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                        ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTrns;
  image.layout =
      hasAlpha || ihdr.bit_depth > 8 ? PixelLayout::PremultipliedRgba16 : PixelLayout::Rgb8;
  const int format = image.layout == PixelLayout::Rgb8 ? SPNG_FMT_RGB8 : SPNG_FMT_RGBA16;

  size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), format, &size); e != 0) return pngError(e);
  int e = 0;
  if (image.layout == PixelLayout::Rgb8) {
    image.rgb8.resize(size);
    e = spng_decode_image(ctx.get(), image.rgb8.data(), size, format, 0);
  } else {
    image.rgba16.resize(size / 2);
    e = spng_decode_image(ctx.get(), image.rgba16.data(), size, format, SPNG_DECODE_TRNS);
  }
  // The chunks after the image data, up to IEND: a file cut short fails here.
  if (e == 0) e = spng_decode_chunks(ctx.get());
  if (e != 0) return pngError(e);
  if (image.layout == PixelLayout::PremultipliedRgba16) premultiply(image.rgba16);
  image.bounds = {0, 0, static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)};
  return {};
}

base::Result<std::string> pngFileOf(const Image& image) {
  if (image.layout != PixelLayout::Rgb8) return base::fail("png: only 8-bit RGB is written");
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return base::fail("png: out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(imageWidth(image));
  ihdr.height = static_cast<uint32_t>(imageHeight(image));
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (int e = spng_set_ihdr(ctx.get(), &ihdr); e != 0) return pngError(e);
  if (int e = spng_encode_image(ctx.get(), image.rgb8.data(), image.rgb8.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE);
      e != 0) {
    return pngError(e);
  }
  size_t size = 0;
  int e = 0;
  const std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &e),
                                                        &std::free);
  if (e != 0) return pngError(e);
  return std::string(static_cast<const char*>(png.get()), size);
}

}  // namespace framedeck
