/*
 * Computes digests with OpenSSL's libcrypto and draws random bytes from the kernel. Data in memory
 * is hashed in one call, while a file is fed through a context piece by piece, so its size does
 * not matter for memory.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <memory>
#include <random>

#include "internal/base/platform/crypto.h"

namespace base {
namespace {

// The buffer fits the largest digest OpenSSL has; size comes back as the real length, 16 for MD5
// and 32 for SHA-256, and cuts the result to it.
std::string digestOf(const EVP_MD* kind, std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), md, &size, kind, nullptr);
  return std::string(reinterpret_cast<const char*>(md), size);
}

}  // namespace

std::string md5(std::string_view data) { return digestOf(EVP_md5(), data); }

std::string sha256(std::string_view data) { return digestOf(EVP_sha256(), data); }

std::string hmacSha256(std::string_view key, std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &size);
  return std::string(reinterpret_cast<const char*>(md), size);
}

Result<std::string> sha256OfFile(File& file, std::string_view subject) {
  // The owner frees the context on every way out, including the early return when a read fails.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return fail("sha256: cannot initialise the digest");
  }
  char buf[1 << 16];
  for (;;) {
    const size_t n = TRY(file.read(buf, sizeof buf, subject));
    if (n == 0) break;
    EVP_DigestUpdate(context.get(), buf, n);
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), md, &size);
  return std::string(reinterpret_cast<const char*>(md), size);
}

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
    // A signal can interrupt the call before it delivers anything, so it is repeated with got
    // unchanged. A short count is no error either: the loop asks for the remainder.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Should the system's generator fail, the process's own will do.
  std::random_device device;
  // Starts at got, so bytes already delivered by the kernel are kept.
  for (; got < count; got++) bytes[got] = static_cast<char>(device());
  return bytes;
}

}  // namespace base
