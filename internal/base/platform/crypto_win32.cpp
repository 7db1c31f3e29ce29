/*
 * Computes digests and random bytes with Windows CNG. Algorithm providers are opened on first use
 * and shared by all later calls, while each digest gets its own short-lived Hash. Failures travel
 * as null handles and empty strings: a provider that did not open yields a Hash without a handle,
 * whose add and finish then refuse.
 */
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "internal/base/platform/crypto.h"

namespace base {
namespace {

// One hash (or HMAC, given a key) in progress.
struct Hash {
  BCRYPT_HASH_HANDLE handle = nullptr;

  // Plain digests pass an empty key. A constructor has no result to return, so a failure shows
  // only as a null handle, which callers can test.
  Hash(BCRYPT_ALG_HANDLE algorithm, std::string_view key) {
    auto* secret = reinterpret_cast<PUCHAR>(const_cast<char*>(key.data()));
    if (algorithm == nullptr ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &handle, nullptr, 0, secret,
                                           static_cast<ULONG>(key.size()), 0))) {
      handle = nullptr;
    }
  }
  // The destructor destroys the handle, so a copy would destroy it twice.
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  ~Hash() {
    if (handle != nullptr) ::BCryptDestroyHash(handle);
  }

  bool add(std::string_view data) {
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
    return handle != nullptr &&
           BCRYPT_SUCCESS(::BCryptHashData(handle, bytes, static_cast<ULONG>(data.size()), 0));
  }

  // size must be the digest length of the algorithm, 16 for MD5 or 32 for SHA-256, as CNG rejects
  // another length. Call it once, after the last add: CNG takes no more data for a finished hash.
  std::string finish(std::size_t size) {
    std::string out(size, '\0');
    if (handle == nullptr ||
        !BCRYPT_SUCCESS(::BCryptFinishHash(handle, reinterpret_cast<PUCHAR>(out.data()),
                                           static_cast<ULONG>(size), 0))) {
      return {};
    }
    return out;
  }
};

// The algorithm providers, opened once per process and kept.
BCRYPT_ALG_HANDLE provider(LPCWSTR name, ULONG flags) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle, name, nullptr, flags))) return nullptr;
  return handle;
}

BCRYPT_ALG_HANDLE md5Provider() {
  // A static local is initialised once even when threads race to it. A failed open is kept too, so
  // MD5 then stays unavailable until the process ends.
  static const BCRYPT_ALG_HANDLE handle = provider(BCRYPT_MD5_ALGORITHM, 0);
  return handle;
}

BCRYPT_ALG_HANDLE sha256Provider() {
  static const BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA256_ALGORITHM, 0);
  return handle;
}

BCRYPT_ALG_HANDLE hmacSha256Provider() {
  // The HMAC flag belongs to the provider, not to the single hash, so this handle cannot be shared
  // with sha256Provider.
  static const BCRYPT_ALG_HANDLE handle =
      provider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return handle;
}

std::string digestOf(BCRYPT_ALG_HANDLE algorithm, std::size_t size, std::string_view key,
                     std::string_view data) {
  Hash hash(algorithm, key);
  return hash.add(data) ? hash.finish(size) : std::string();
}

}  // namespace

std::string md5(std::string_view data) { return digestOf(md5Provider(), 16, {}, data); }

std::string sha256(std::string_view data) { return digestOf(sha256Provider(), 32, {}, data); }

std::string hmacSha256(std::string_view key, std::string_view data) {
  return digestOf(hmacSha256Provider(), 32, key, data);
}

Result<std::string> sha256OfFile(File& file, std::string_view subject) {
  Hash hash(sha256Provider(), {});
  // Tested before the first read, so that a failure leaves the file's position alone.
  if (hash.handle == nullptr) return fail("sha256: cannot initialise the digest");
  char buf[1 << 16];
  for (;;) {
    const size_t n = TRY(file.read(buf, sizeof buf, subject));
    if (n == 0) break;
    // Only the n bytes just read count; the rest of the buffer may hold an earlier piece.
    hash.add(std::string_view(buf, n));
  }
  return hash.finish(32);
}

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return bytes;
}

}  // namespace base
