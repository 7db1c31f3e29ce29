// JPEG through libjpeg(-turbo), always as 8-bit RGB. libjpeg reports errors
// by longjmp, so this file keeps no object with a destructor alive across
// the jump.
#include <csetjmp>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "cmd/framedeck/decoders.h"

namespace framedeck {
namespace {

// Enough for the coefficient buffer of a progressive image of kMaxPixels;
// libjpeg fails rather than go past it.
constexpr long kMaxDecoderMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer to it is one to this
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  manager->base.format_message(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings mean corrupt or truncated data (libjpeg would fill in grey): an
// error here, so a damaged frame is never compared as if it were whole.
void onMessage(j_common_ptr cinfo, int level) {
  if (level < 0) onError(cinfo);
}

}  // namespace

base::Result<void> decodeJpeg(std::span<const uint8_t> data, Image& image) {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return base::fail(std::string("jpeg: ") + errors.message);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (int64_t{cinfo.image_width} * cinfo.image_height > kMaxPixels) {
    const std::string size =
        std::to_string(cinfo.image_width) + "x" + std::to_string(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return base::fail("jpeg: image too large: " + size);
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);

  const size_t rowBytes = size_t{cinfo.output_width} * 3;
  image.rgb8.resize(rowBytes * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.rgb8.data() + rowBytes * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  image.layout = PixelLayout::Rgb8;
  image.bounds = {0, 0, static_cast<int>(cinfo.output_width),
                  static_cast<int>(cinfo.output_height)};
  jpeg_destroy_decompress(&cinfo);
  return {};
}

}  // namespace framedeck
