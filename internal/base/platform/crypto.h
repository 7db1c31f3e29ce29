// Digests and random bytes from the platform's own cryptography: OpenSSL's
// libcrypto on POSIX, CNG (BCrypt) on Windows.
#pragma once

#include <string>
#include <string_view>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace base {

// The raw digests: 16 bytes of MD5 (RFC 1321), 32 of SHA-256.
std::string md5(std::string_view data);
std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// The SHA-256 of everything read from file from its current position to its
// end; subject names the file in errors.
Result<std::string> sha256OfFile(File& file, std::string_view subject);

// count bytes from the system's generator of secure random numbers.
std::string randomBytes(std::size_t count);

}  // namespace base
