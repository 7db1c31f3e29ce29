// multipart/form-data bodies (RFC 7578), assembled in memory.
#pragma once

#include <string>
#include <string_view>

namespace openai {

struct MultipartBody {
  std::string boundary;  // 60 lowercase hexadecimal digits from 30 random bytes
  std::string bytes;
};

MultipartBody newMultipartBody();

// A file part: Content-Disposition with name and filename, then
// Content-Type application/octet-stream.
void addFilePart(MultipartBody& body, std::string_view name, std::string_view filename,
                 std::string_view content);

// A plain field: Content-Disposition with its name only.
void addField(MultipartBody& body, std::string_view name, std::string_view value);

// The closing delimiter; nothing may be added after it.
void closeBody(MultipartBody& body);

// "multipart/form-data; boundary=<boundary>"
std::string contentType(const MultipartBody& body);

}  // namespace openai
