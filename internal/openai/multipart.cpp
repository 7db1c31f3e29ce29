#include "internal/openai/multipart.h"

#include <fmt/format.h>

#include "internal/base/platform/crypto.h"

namespace openai {
namespace {

void beginPart(MultipartBody& body) {
  body.bytes += body.bytes.empty() ? "--" : "\r\n--";
  body.bytes += body.boundary;
  body.bytes += "\r\n";
}

}  // namespace

MultipartBody newMultipartBody() {
  MultipartBody body;
  for (const char b : base::randomBytes(30)) {
    body.boundary += fmt::format("{:02x}", static_cast<unsigned char>(b));
  }
  return body;
}

void addFilePart(MultipartBody& body, std::string_view name, std::string_view filename,
                 std::string_view content) {
  beginPart(body);
  body.bytes += fmt::format(
      "Content-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n",
      name, filename);
  body.bytes += content;
}

void addField(MultipartBody& body, std::string_view name, std::string_view value) {
  beginPart(body);
  body.bytes += fmt::format("Content-Disposition: form-data; name=\"{}\"\r\n\r\n", name);
  body.bytes += value;
}

void closeBody(MultipartBody& body) {
  body.bytes += body.bytes.empty() ? "--" : "\r\n--";
  body.bytes += body.boundary;
  body.bytes += "--\r\n";
}

std::string contentType(const MultipartBody& body) {
  return "multipart/form-data; boundary=" + body.boundary;
}

}  // namespace openai
