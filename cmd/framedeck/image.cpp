#include "cmd/framedeck/image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cmd/framedeck/decoders.h"
#include "internal/base/platform/file.h"

namespace framedeck {
namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kJpegSignature[] = {0xff, 0xd8};

bool startsWith(std::span<const uint8_t> data, std::span<const uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

base::Result<void> readInto(const std::string& path, std::string& bytes) {
  base::File file = TRY(base::openFile(path, base::OpenMode::Read));
  size_t size = 0;
  if (const auto stated = file.size(); stated && *stated > 0) {
    bytes.resize(static_cast<size_t>(*stated));
  }
  for (;;) {
    if (size == bytes.size()) bytes.resize(std::max<size_t>(4096, bytes.size() * 2));
    const size_t n = TRY(file.read(bytes.data() + size, bytes.size() - size));
    size += n;
    if (size < bytes.size()) break;  // read stops short only at the end
  }
  bytes.resize(size);
  return {};
}

}  // namespace

int64_t imageWidth(const Image& image) {
  return std::max(0, image.bounds.maxX - image.bounds.minX);
}

int64_t imageHeight(const Image& image) {
  return std::max(0, image.bounds.maxY - image.bounds.minY);
}

Color16 colorAt(const Image& image, int x, int y) {
  const size_t index =
      static_cast<size_t>((y - image.bounds.minY) * imageWidth(image) + (x - image.bounds.minX));
  if (image.layout == PixelLayout::Rgb8) {
    const uint8_t* p = &image.rgb8[index * 3];
    return {static_cast<uint16_t>(p[0] * 257), static_cast<uint16_t>(p[1] * 257),
            static_cast<uint16_t>(p[2] * 257), 0xffff};
  }
  const uint16_t* p = &image.rgba16[index * 4];
  return {p[0], p[1], p[2], p[3]};
}

base::Result<void> decodeImage(std::span<const uint8_t> data, Image& image) {
  if (startsWith(data, kPngSignature)) return decodePng(data, image);
  if (startsWith(data, kJpegSignature)) return decodeJpeg(data, image);
  return base::fail("image: unknown format");
}

base::Result<void> loadImageInto(const std::string& path, Image& image, std::string& fileBytes) {
  TRY_VOID(readInto(path, fileBytes));
  return decodeImage({reinterpret_cast<const uint8_t*>(fileBytes.data()), fileBytes.size()}, image);
}

base::Result<Image> loadImage(const std::string& path) {
  Image image;
  std::string fileBytes;
  TRY_VOID(loadImageInto(path, image, fileBytes));
  return image;
}

}  // namespace framedeck
