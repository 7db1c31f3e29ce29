// The digests that the request signer needs, as hexadecimal text.
#pragma once

#include <string>
#include <string_view>

#include "internal/base/core/error.h"
#include "internal/base/platform/crypto.h"
#include "internal/base/platform/file.h"

namespace s3 {

using base::hmacSha256;
using base::sha256;

// Lower-case hexadecimal digits of the bytes.
std::string hexText(std::string_view bytes);

std::string sha256Hex(std::string_view data);

// The hex SHA-256 of everything read from file from its current offset to
// its end; subject names the file in errors.
base::Result<std::string> sha256HexOfFile(base::File& file, const std::string& subject);

}  // namespace s3
