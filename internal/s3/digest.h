// SHA-256 and HMAC-SHA256 over OpenSSL, as the request signer needs them.
#pragma once

#include <string>
#include <string_view>

#include "internal/base/error.h"
#include "internal/base/file.h"

namespace s3 {

// Lower-case hexadecimal digits of the bytes.
std::string hexText(std::string_view bytes);

// The raw 32-byte digests.
std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

std::string sha256Hex(std::string_view data);

// The hex SHA-256 of everything read from fd from its current offset to its
// end; path names the file in errors.
base::Result<std::string> sha256HexOfFile(base::File& file, const std::string& subject);

}  // namespace s3
