#include "cmd/transcribe/kept_transcript.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "internal/base/file.h"
#include "internal/base/files.h"

namespace transcribe {
namespace {

struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The path less its extension (from the last dot of its last element).
std::string withoutExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

base::Result<std::string> keptTranscriptPath(const std::string& partPath, const std::string& model,
                                             const std::string& language) {
  base::File part = TRY(base::openFile(partPath, base::OpenMode::Read));
  const std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return base::fail("checksum of " + partPath + ": cannot start SHA-256");
  }
  // Lengths first, so that no model and language run into each other.
  const std::string request =
      fmt::format("{}:{}\n{}:{}\n", model.size(), model, language.size(), language);
  EVP_DigestUpdate(context.get(), request.data(), request.size());
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const size_t n = TRY(part.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), n);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  std::string name = withoutExtension(partPath) + ".";
  for (unsigned int i = 0; i < 16; i++) name += fmt::format("{:02x}", digest[i]);
  return name + ".srt";
}

std::optional<std::string> readKeptTranscript(const std::string& path) {
  if (base::pathKind(path) != base::PathKind::Regular) return std::nullopt;
  auto text = base::readFile(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

void keepTranscript(const std::string& path, const std::string& text) {
  (void)base::replaceFile(path, text, 0644);
}

}  // namespace transcribe
