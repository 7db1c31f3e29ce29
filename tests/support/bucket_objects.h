// Objects of the S3 peer's bucket, put and read by the tests that run
// programs on s3:// paths, through the kit's own S3 client. Header only, so
// that only the tests that link the client include it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "internal/s3/client.h"
#include "internal/s3/remote_file.h"
#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"

namespace kit::testing {

// The peer's bucket, reached with the peer's environment while it lives.
class TestBucket {
 public:
  TestBucket() : env_(s3rverEnvironment(sharedS3rver())) {}

  std::string url(const std::string& key) const { return s3::ObjectUrl{testBucket, key}.text(); }

  void put(const std::string& key, const std::string& content) const {
    const std::string path = scratch_.write("put", content);
    const auto stored = s3::storeObject(session(), path, {testBucket, key}, {});
    ASSERT_TRUE(stored) << stored.error().message;
  }

  // The object's bytes, or nothing when there is no such object.
  std::optional<std::string> get(const std::string& key) const {
    const auto info = s3::headObject(session(), testBucket, key);
    EXPECT_TRUE(info) << info.error().message;
    if (!info || !*info) return std::nullopt;
    const std::string path = scratch_.file(std::to_string(fetched_++));
    const auto fetched = s3::fetchObject(session(), {testBucket, key}, path, {});
    EXPECT_TRUE(fetched) << fetched.error().message;
    return fetched ? std::optional(scratch_.read(path)) : std::nullopt;
  }

 private:
  static s3::Session session() {
    auto session = s3::newSession();
    EXPECT_TRUE(session) << session.error().message;
    return session ? *session : s3::Session{};
  }

  ScopedEnv env_;
  ScratchDir scratch_;
  mutable int fetched_ = 0;
};

}  // namespace kit::testing
