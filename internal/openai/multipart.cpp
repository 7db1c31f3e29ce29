#include "internal/openai/multipart.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <array>
#include <random>

namespace openai {
namespace {

void beginPart(MultipartBody& body) {
  body.bytes += body.bytes.empty() ? "--" : "\r\n--";
  body.bytes += body.boundary;
  body.bytes += "\r\n";
}

}  // namespace

MultipartBody newMultipartBody() {
  std::array<unsigned char, 30> random{};
  // A boundary only has to be unlikely to occur in the content; should the
  // system's generator fail, the process's own will do.
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    std::random_device device;
    for (unsigned char& b : random) b = static_cast<unsigned char>(device());
  }
  MultipartBody body;
  for (unsigned char b : random) body.boundary += fmt::format("{:02x}", b);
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
