/*
 * Checks the digests against published vectors, file hashing against the in-memory digest, and
 * random bytes for length and difference. The same tests apply to either platform's
 * implementation, as they use only the shared interface.
 */
#include "internal/base/platform/crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "internal/base/platform/files.h"
#include "tests/support/scratch.h"

namespace base {
namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    // char may be signed, and a byte such as 0xd4 would then give a negative index; the cast makes
    // it 13 and 4, "d4".
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// The published test vectors: RFC 1321, FIPS 180-2, RFC 4231 case 2.
TEST(Crypto, DigestsMatchThePublishedVectors) {
  EXPECT_EQ(hex(md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex(md5("The quick brown fox jumps over the lazy dog")),
            "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(hmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, HashesAFileFromItsPositionToItsEnd) {
  const kit::testing::ScratchDir scratch;
  const std::string path = scratch.file("body");
  // The prefix is seven bytes long, matching the seek below. The 200000 bytes after it exceed the
  // 64 KiB read buffer, so the digest must carry over several reads.
  const std::string body = "skipped" + std::string(200000, 'x');
  ASSERT_TRUE(writeFile(path, body));
  auto file = openFile(path, OpenMode::Read);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->seek(7));
  const auto digest = sha256OfFile(*file, "body");
  ASSERT_TRUE(digest) << digest.error().message;
  EXPECT_EQ(*digest, sha256(body.substr(7)));
}

TEST(Crypto, RandomBytesDiffer) {
  EXPECT_EQ(randomBytes(30).size(), 30u);
  // Two equal draws of 128 random bits are too unlikely to make this test fail by chance.
  EXPECT_NE(randomBytes(16), randomBytes(16));
}

}  // namespace
}  // namespace base
