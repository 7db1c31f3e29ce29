#include "internal/s3/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"
#include "tests/support/test_environment.h"

namespace s3 {
namespace {

using kit::testing::ScopedEnv;
using kit::testing::ScratchDir;
using kit::testing::testBucket;
using ::testing::HasSubstr;

// A session against the shared s3rver; skips the test when it cannot run.
#define S3RVER_SESSION(session, env)                                           \
  const auto& peer_ = kit::testing::sharedS3rver();                            \
  if (!peer_.problem.empty()) GTEST_SKIP() << "no S3 peer: " << peer_.problem; \
  ScopedEnv env(kit::testing::s3rverEnvironment(peer_));                       \
  const auto session##Result = newSession();                                   \
  ASSERT_TRUE(session##Result) << session##Result.error().message;             \
  const Session& session = *session##Result

base::File open(const std::string& path, base::OpenMode mode) {
  auto file = base::openFile(path, mode, 0644);
  EXPECT_TRUE(file) << file.error().message;
  return file ? std::move(*file) : base::File();
}

std::string binaryContent(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) data[i] = static_cast<char>((i * 131 + 7) % 256);
  return data;
}

TEST(S3Client, PutsHeadsAndGetsAnObjectByteForByte) {
  S3RVER_SESSION(session, env);
  ScratchDir dir;
  const std::string content = binaryContent(300000);
  base::File source = open(dir.write("clip.wav", content), base::OpenMode::Read);
  // A key with characters that must be encoded the same way in the request and the signature.
  const std::string key = "a b/test$file+x/café.wav";
  const auto put = putObject(session, testBucket, key, source);
  ASSERT_TRUE(put) << put.error().message;

  const auto info = headObject(session, testBucket, key);
  ASSERT_TRUE(info) << info.error().message;
  ASSERT_TRUE(info->has_value());
  EXPECT_EQ((*info)->size, content.size());
  EXPECT_EQ((*info)->etag.size(), 34u);  // the quoted MD5

  base::File target = open(dir.file("copy.wav"), base::OpenMode::Truncate);
  const auto get = getObject(session, testBucket, key, target, content.size());
  ASSERT_TRUE(get) << get.error().message;
  EXPECT_EQ(dir.read("copy.wav"), content);

  // An object beyond the caller's bound is refused, not fetched.
  base::File bounded = open(dir.file("bounded.wav"), base::OpenMode::Truncate);
  const auto tooLong = getObject(session, testBucket, key, bounded, content.size() - 1);
  ASSERT_FALSE(tooLong);
  EXPECT_THAT(tooLong.error().message,
              HasSubstr("response body exceeds " + std::to_string(content.size() - 1) + " bytes"));
  EXPECT_EQ(dir.read("bounded.wav"), "");
}

TEST(S3Client, MissingObjectsAreNotFound) {
  S3RVER_SESSION(session, env);
  const auto head = headObject(session, testBucket, "absent.wav");
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_FALSE(head->has_value());

  ScratchDir dir;
  base::File target = open(dir.file("out"), base::OpenMode::Truncate);
  const auto get = getObject(session, testBucket, "absent.wav", target, 1 << 20);
  ASSERT_FALSE(get);
  EXPECT_THAT(get.error().message, HasSubstr("get s3://test-bucket/absent.wav: NoSuchKey: "));
  EXPECT_EQ(dir.read("out"), "");  // an error body never lands in the file
}

TEST(S3Client, AForeignAccessKeyIsRefused) {
  S3RVER_SESSION(session, env);
  Session foreign = session;
  foreign.credentials = Credentials{"AKIAIOSFODNN7EXAMPLE", "not-the-secret", ""};
  ScratchDir dir;
  base::File source = open(dir.write("clip.wav", "data"), base::OpenMode::Read);
  const auto put = putObject(foreign, testBucket, "foreign.wav", source);
  ASSERT_FALSE(put);
  EXPECT_THAT(put.error().message, HasSubstr("InvalidAccessKeyId: "));
  EXPECT_THAT(put.error().message, HasSubstr("(status 403)"));
  EXPECT_THAT(put.error().message, ::testing::Not(HasSubstr("not-the-secret")));

  const auto head = headObject(foreign, testBucket, "foreign.wav");
  ASSERT_FALSE(head);
  EXPECT_THAT(head.error().message, HasSubstr("Forbidden"));
}

TEST(S3Client, AnUnreachableEndpointIsATransportError) {
  ScopedEnv env(kit::testing::clearedAwsEnvironment());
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

// A store that refuses every request and echoes what it was sent, the
// session token among it, and (as a careless one might) the secret key.
struct EchoingStore {
  httplib::Server server;
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread{[this] { server.listen_after_bind(); }};

  explicit EchoingStore(const std::string& secret) {
    server.set_error_handler([](const httplib::Request&, httplib::Response&) {});
    const auto echo = [secret](const httplib::Request& req, httplib::Response& res) {
      res.status = 403;
      res.set_content("<Error><Code>AccessDenied</Code><Message>token " +
                          req.get_header_value("x-amz-security-token") + " secret " + secret +
                          "</Message></Error>",
                      "application/xml");
    };
    server.Get(".*", echo);
    server.Put(".*", echo);
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~EchoingStore() {
    server.stop();
    thread.join();
  }
};

TEST(S3Client, ErrorsShowNeitherSecretNorTokenNorTheEndpointsUserInformation) {
  const std::string secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
  const std::string token = "FwoGZXIvYXdzEXAMPLETOKEN/+=";
  EchoingStore store(secret);
  ScopedEnv env(kit::testing::clearedAwsEnvironment());
  env.set("AWS_ENDPOINT_URL_S3",
          "http://storeuser:storepass@127.0.0.1:" + std::to_string(store.port));
  env.set("AWS_REGION", "us-east-1");
  env.set("AWS_ACCESS_KEY_ID", "AKIAIOSFODNN7EXAMPLE");
  env.set("AWS_SECRET_ACCESS_KEY", secret);
  env.set("AWS_SESSION_TOKEN", token);
  const auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;

  ScratchDir dir;
  base::File file = open(dir.write("clip.wav", "data"), base::OpenMode::ReadWrite);
  const auto get = getObject(*session, testBucket, "k.wav", file, 1 << 20);
  ASSERT_FALSE(get);
  EXPECT_EQ(get.error().message,
            "get s3://test-bucket/k.wav: AccessDenied: token [redacted] secret [redacted] "
            "(status 403)");
  const auto put = putObject(*session, testBucket, "k.wav", file);
  ASSERT_FALSE(put);
  EXPECT_THAT(put.error().message, HasSubstr("token [redacted] secret [redacted]"));

  // A connection error names the endpoint without its user information.
  env.set("AWS_ENDPOINT_URL_S3", "http://storeuser:storepass@127.0.0.1:1");
  const auto unreachable = newSession();
  ASSERT_TRUE(unreachable);
  const auto head = headObject(*unreachable, testBucket, "k.wav");
  ASSERT_FALSE(head);
  EXPECT_THAT(head.error().message,
              ::testing::StartsWith("head s3://test-bucket/k.wav: HEAD "
                                    "\"http://127.0.0.1:1/test-bucket/k.wav\": "));
  EXPECT_THAT(head.error().message, ::testing::Not(HasSubstr("storepass")));
}

// A store behind a proxy that answers with a bare status, no XML: the error
// gives the status's reason and number, with no code made up from them.
TEST(S3Client, AnErrorWithoutABodyGivesTheStatusAndItsReason) {
  httplib::Server server;
  const int port = server.bind_to_any_port("127.0.0.1");
  server.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const ScopedEnv env(kit::testing::standInStoreEnvironment(port));
  const auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  ScratchDir dir;
  base::File file = open(dir.file("clip.wav"), base::OpenMode::Truncate);
  const auto get = getObject(*session, testBucket, "k.wav", file, 1 << 20);
  server.stop();
  thread.join();
  ASSERT_FALSE(get);
  EXPECT_EQ(get.error().message, "get s3://test-bucket/k.wav: Service Unavailable (status 503)");
}

TEST(S3Client, RequestsNeedARegionAndCredentials) {
  ScopedEnv env(kit::testing::clearedAwsEnvironment());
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
