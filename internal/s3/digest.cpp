/*
 * Turns SHA-256 digests of memory or of files into lower-case hexadecimal text.
 */
#include "internal/s3/digest.h"

namespace s3 {

std::string hexText(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A signed char would give negative indexes; as unsigned, 0xAF gives 10 and 15, "af".
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string sha256Hex(std::string_view data) { return hexText(sha256(data)); }

base::Result<std::string> sha256HexOfFile(base::File& file, const std::string& subject) {
  return hexText(TRY(base::sha256OfFile(file, subject)));
}

}  // namespace s3
