#include "tests/support/test_images.h"

#include <jpeglib.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kit::testing {

using framedeck::Image;
using framedeck::PixelLayout;

Image solidImage(int width, int height, Rgb color, int x0, int y0) {
  Image image;
  image.bounds = {x0, y0, x0 + width, y0 + height};
  image.layout = PixelLayout::Rgb8;
  for (int i = 0; i < width * height; i++)
    image.rgb8.insert(image.rgb8.end(), color.begin(), color.end());
  return image;
}

Image rgba16Image(int width, int height, std::vector<uint16_t> samples) {
  Image image;
  image.bounds = {0, 0, width, height};
  image.layout = PixelLayout::PremultipliedRgba16;
  image.rgba16 = std::move(samples);
  return image;
}

std::vector<uint8_t> samples16(const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

std::string encodePng(const PngSpec& spec) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{spec.width, spec.height, spec.bitDepth, spec.colorType, 0, 0, 0};
  spng_set_ihdr(ctx, &ihdr);
  if (!spec.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<uint32_t>(spec.palette.size());
    for (size_t i = 0; i < spec.palette.size(); i++) {
      plte.entries[i] = {spec.palette[i][0], spec.palette[i][1], spec.palette[i][2], 255};
    }
    spng_set_plte(ctx, &plte);
  }
  if (!spec.paletteAlpha.empty() || !spec.transparentValue.empty()) {
    spng_trns trns{};
    trns.n_type3_entries = static_cast<uint32_t>(spec.paletteAlpha.size());
    for (size_t i = 0; i < spec.paletteAlpha.size(); i++)
      trns.type3_alpha[i] = spec.paletteAlpha[i];
    if (spec.transparentValue.size() == 1) trns.gray = spec.transparentValue[0];
    if (spec.transparentValue.size() == 3) {
      trns.red = spec.transparentValue[0];
      trns.green = spec.transparentValue[1];
      trns.blue = spec.transparentValue[2];
    }
    spng_set_trns(ctx, &trns);
  }
  int error = spng_encode_image(ctx, spec.pixels.data(), spec.pixels.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  void* buffer = error == 0 ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
  spng_ctx_free(ctx);
  if (error != 0) throw std::runtime_error(std::string("encode png: ") + spng_strerror(error));
  std::string png(static_cast<const char*>(buffer), size);
  std::free(buffer);
  return png;
}

std::string encodeRgbPng(const Image& image) {
  return encodePng({.width = static_cast<uint32_t>(imageWidth(image)),
                    .height = static_cast<uint32_t>(imageHeight(image)),
                    .pixels = image.rgb8});
}

std::string withPngSize(std::string png, uint32_t width, uint32_t height) {
  const auto setBigEndian = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  setBigEndian(16, width);
  setBigEndian(20, height);
  uint32_t crc = 0xffffffff;  // CRC-32 of the chunk type and data
  for (size_t i = 12; i < 29; i++) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
  }
  setBigEndian(29, ~crc);
  return png;
}

std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                       int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + rowBytes * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

}  // namespace kit::testing
