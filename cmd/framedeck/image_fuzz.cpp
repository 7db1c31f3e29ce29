// Any bytes may sit in a frame file: decoding must fail cleanly or give an
// image whose pixels all exist, never crash or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "cmd/framedeck/image.h"
#include "cmd/framedeck/similarity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  framedeck::Image image;
  if (!framedeck::decodeImage({data, size}, image)) return 0;
  const size_t pixels =
      static_cast<size_t>(framedeck::imageWidth(image) * framedeck::imageHeight(image));
  const size_t samples = image.layout == framedeck::PixelLayout::Rgb8 ? image.rgb8.size() / 3
                                                                      : image.rgba16.size() / 4;
  if (samples != pixels) __builtin_trap();
  // Compares every pixel: any sample outside the buffers would show.
  if (framedeck::similarity(image, image) != 1) __builtin_trap();
  return 0;
}
