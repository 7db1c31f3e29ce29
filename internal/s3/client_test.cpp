#include "internal/s3/client.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "internal/s3/testing/s3rver.h"
#include "tests/support/scratch.h"

namespace s3 {
namespace {

using kit::testing::ScratchDir;
using ::testing::HasSubstr;
using testing::ScopedEnv;
using testing::testBucket;

// A session against the shared s3rver; skips the test when it cannot run.
#define S3RVER_SESSION(session, env)                                           \
  const auto& peer_ = testing::sharedS3rver();                                 \
  if (!peer_.problem.empty()) GTEST_SKIP() << "no S3 peer: " << peer_.problem; \
  ScopedEnv env(testing::s3rverEnvironment(peer_));                            \
  const auto session##Result = newSession();                                   \
  ASSERT_TRUE(session##Result) << session##Result.error().message;             \
  const Session& session = *session##Result

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() { ::close(fd); }
};

std::string binaryContent(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) data[i] = static_cast<char>((i * 131 + 7) % 256);
  return data;
}

TEST(S3Client, PutsHeadsAndGetsAnObjectByteForByte) {
  S3RVER_SESSION(session, env);
  ScratchDir dir;
  const std::string content = binaryContent(300000);
  const Fd source(::open(dir.write("clip.wav", content).c_str(), O_RDONLY | O_CLOEXEC));
  // A key with characters that must be encoded the same way in the request and the signature.
  const std::string key = "a b/test$file+x/café.wav";
  const auto put = putObject(session, testBucket, key, source.fd);
  ASSERT_TRUE(put) << put.error().message;

  const auto info = headObject(session, testBucket, key);
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->size, content.size());
  EXPECT_EQ(info->etag.size(), 34u);  // the quoted MD5

  const Fd target(
      ::open(dir.file("copy.wav").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const auto get = getObject(session, testBucket, key, target.fd);
  ASSERT_TRUE(get) << get.error().message;
  EXPECT_EQ(dir.read("copy.wav"), content);
}

TEST(S3Client, MissingObjectsAreNotFound) {
  S3RVER_SESSION(session, env);
  const auto head = headObject(session, testBucket, "absent.wav");
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().message,
            "head s3://test-bucket/absent.wav: NotFound: Not Found (status 404)");

  ScratchDir dir;
  const Fd target(::open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const auto get = getObject(session, testBucket, "absent.wav", target.fd);
  ASSERT_FALSE(get);
  EXPECT_THAT(get.error().message, HasSubstr("get s3://test-bucket/absent.wav: NoSuchKey: "));
  EXPECT_EQ(dir.read("out"), "");  // an error body never lands in the file
}

TEST(S3Client, AForeignAccessKeyIsRefused) {
  S3RVER_SESSION(session, env);
  Session foreign = session;
  foreign.credentials = Credentials{"AKIAIOSFODNN7EXAMPLE", "not-the-secret", ""};
  ScratchDir dir;
  const Fd source(::open(dir.write("clip.wav", "data").c_str(), O_RDONLY | O_CLOEXEC));
  const auto put = putObject(foreign, testBucket, "foreign.wav", source.fd);
  ASSERT_FALSE(put);
  EXPECT_THAT(put.error().message, HasSubstr("InvalidAccessKeyId: "));
  EXPECT_THAT(put.error().message, HasSubstr("(status 403)"));
  EXPECT_THAT(put.error().message, ::testing::Not(HasSubstr("not-the-secret")));

  const auto head = headObject(foreign, testBucket, "foreign.wav");
  ASSERT_FALSE(head);
  EXPECT_THAT(head.error().message, HasSubstr("Forbidden"));
}

TEST(S3Client, AnUnreachableEndpointIsATransportError) {
  ScopedEnv env(testing::clearedAwsEnvironment());
  env.set("AWS_ENDPOINT_URL", "http://127.0.0.1:1");
  env.set("AWS_REGION", "us-east-1");
  env.set("AWS_ACCESS_KEY_ID", "id");
  env.set("AWS_SECRET_ACCESS_KEY", "secret");
  const auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  const auto head = headObject(*session, "bucket", "k.wav");
  ASSERT_FALSE(head);
  EXPECT_THAT(
      head.error().message,
      ::testing::StartsWith("head s3://bucket/k.wav: HEAD \"http://127.0.0.1:1/bucket/k.wav\": "));
}

TEST(S3Client, RequestsNeedARegionAndCredentials) {
  ScopedEnv env(testing::clearedAwsEnvironment());
  env.set("AWS_ENDPOINT_URL", "http://127.0.0.1:1");
  auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  auto head = headObject(*session, "bucket", "k.wav");
  ASSERT_FALSE(head);
  EXPECT_THAT(head.error().message, HasSubstr("no AWS region configured"));

  session->region = "eu-west-1";
  head = headObject(*session, "bucket", "k.wav");
  ASSERT_FALSE(head);
  EXPECT_THAT(head.error().message, HasSubstr("no AWS credentials found"));
}

}  // namespace
}  // namespace s3
