/*
 * Tests the URL parser, the transfer of single objects and the RemoteFiles of a run. Two tests
 * exchange objects with a shared S3 peer and are skipped when there is none. The aborted upload
 * uses a small server inside the test instead, because it needs one part refused on demand. Later
 * steps read back what earlier ones stored, so their order matters.
 */
#include "internal/s3/remote_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "internal/s3/client.h"
#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"
#include "tests/support/test_environment.h"

namespace s3 {
namespace {

using kit::testing::ScopedEnv;
using kit::testing::ScratchDir;
using kit::testing::testBucket;
using ::testing::HasSubstr;

// A macro, since GTEST_SKIP has to return from the test itself and env has to live until the test
// ends.
#define S3RVER_ENV(env)                                                        \
  const auto& peer_ = kit::testing::sharedS3rver();                            \
  if (!peer_.problem.empty()) GTEST_SKIP() << "no S3 peer: " << peer_.problem; \
  ScopedEnv env(kit::testing::s3rverEnvironment(peer_))

std::string binaryContent(size_t size) {
  std::string data(size, '\0');
  // Bytes run 7, 138, 13 and so on. As 131 is odd, each 256 bytes in a row hold every value once,
  // zero and line ends included, which shows up a transfer that treats the content as text.
  for (size_t i = 0; i < size; i++) data[i] = static_cast<char>((i * 131 + 7) % 256);
  return data;
}

TEST(ObjectUrl, TakesABucketAndAKeyAndNamesWhatIsMissing) {
  struct Case {
    std::string url;
    std::string bucket, key, error;
  };
  // An empty error marks a URL that must parse. The others are matched as a part of the message,
  // so the rows can leave out its closing hint.
  for (const Case& c : std::vector<Case>{
           {"s3://talks/2024/keynote.vtt", "talks", "2024/keynote.vtt", ""},
           {"s3://talks/a b+c.mp4", "talks", "a b+c.mp4", ""},
           {"s3://talks", "", "", "invalid S3 URL \"s3://talks\": no key after the bucket"},
           {"s3://talks/", "", "", "invalid S3 URL \"s3://talks/\": no key after the bucket"},
           {"s3:///key.vtt", "", "", "invalid S3 URL \"s3:///key.vtt\": no bucket"},
           {"s3://talks/dir/", "", "", "the key names a folder"},
       }) {
    const auto parsed = parseObjectUrl(c.url);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed) << c.url << ": " << parsed.error().message;
      EXPECT_EQ(parsed->bucket, c.bucket);
      EXPECT_EQ(parsed->key, c.key);
      // text() has to give back the very URL that was parsed.
      EXPECT_EQ(parsed->text(), c.url);
    } else {
      ASSERT_FALSE(parsed) << c.url;
      EXPECT_THAT(parsed.error().message, HasSubstr(c.error));
    }
  }
  EXPECT_FALSE(isObjectUrl("talk.vtt"));
  EXPECT_FALSE(isObjectUrl("/data/s3://x"));
}

TEST(RemoteFile, StoresWholeOrInPartsAndFetchesTheSameBytes) {
  S3RVER_ENV(env);
  const auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  ScratchDir dir;
  // 65536 bytes in place of the default 16 MiB, so that small files reach the multipart path. The
  // largest case, 3 * 65536 + 5, makes three full parts and one of 5 bytes.
  constexpr std::uint64_t kPart = 64 << 10;
  // One byte under a part, exactly one, and parts with a short last one.
  for (const size_t size : {size_t{kPart - 1}, size_t{kPart}, size_t{3 * kPart + 5}}) {
    const std::string content = binaryContent(size);
    // The size is in the key, so no case can read back the object of another.
    const ObjectUrl url{testBucket, "remote/" + std::to_string(size) + ".bin"};
    const auto stored = storeObject(*session, dir.write("out.bin", content), url, {}, kPart);
    ASSERT_TRUE(stored) << stored.error().message;
    const std::string copy = dir.file(std::to_string(size) + ".copy");
    const auto fetched = fetchObject(*session, url, copy, {});
    ASSERT_TRUE(fetched) << fetched.error().message;
    EXPECT_EQ(dir.read(copy), content) << size;
  }

  const auto missing = fetchObject(*session, {testBucket, "remote/absent.vtt"}, dir.file("a"), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "s3://test-bucket/remote/absent.vtt: no such object");
  // The fetch fails before it makes its local file, so nothing may be left at the path.
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
}

// A store that takes the first part, refuses the second, and notes every
// request: the upload must be aborted, never completed.
TEST(RemoteFile, AnUploadWhosePartFailsIsAbortedNotCompleted) {
  httplib::Server server;
  std::mutex mutex;
  std::vector<std::string> requests;
  const auto note = [&](const httplib::Request& req) {
    // Handlers run on the server's own threads, so the log needs the lock while the server is up.
    std::lock_guard lock(mutex);
    std::string query;
    // params is sorted by name, so the logged text does not depend on the order in the query.
    for (const auto& [name, value] : req.params) query += name + "=" + value + ";";
    requests.push_back(req.method + " " + query);
  };
  // Answers any POST alike, so a request to join the parts would not fail here; it would show in
  // the log.
  server.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
    note(req);
    res.set_content(
        "<InitiateMultipartUploadResult><UploadId>u1</UploadId>"
        "</InitiateMultipartUploadResult>",
        "application/xml");
  });
  server.Put(".*", [&](const httplib::Request& req, httplib::Response& res) {
    note(req);
    if (req.get_param_value("partNumber") == "1") {
      res.set_header("ETag", "\"e1\"");
    } else {
      res.status = 403;
      res.set_content("<Error><Code>AccessDenied</Code><Message>no</Message></Error>", "text/xml");
    }
  });
  server.Delete(".*", [&](const httplib::Request& req, httplib::Response& res) {
    note(req);
    res.status = 204;
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Needs the port, and has to come before newSession(), which reads the endpoint from the
  // environment.
  const ScopedEnv env(kit::testing::standInStoreEnvironment(port));
  const auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  ScratchDir dir;
  // 3000 bytes in parts of 1000 make three parts. The second is refused, so the third must never
  // be sent.
  const auto stored = storeObject(*session, dir.write("out.bin", binaryContent(3000)),
                                  {"bucket", "talk.mp4"}, {}, 1000);
  // After the join no handler can still be adding to requests, which the checks below read without
  // the lock.
  server.stop();
  thread.join();
  ASSERT_FALSE(stored);
  // The part's error alone: the DELETE succeeded, so no note about parts left behind is added.
  EXPECT_EQ(stored.error().message,
            "put part 2 of s3://bucket/talk.mp4: AccessDenied: no (status 403)");
  // The whole exchange: part 2 is tried once, and no second POST asks for the join.
  EXPECT_EQ(requests,
            (std::vector<std::string>{"POST uploads=;", "PUT partNumber=1;uploadId=u1;",
                                      "PUT partNumber=2;uploadId=u1;", "DELETE uploadId=u1;"}));
}

TEST(RemoteFile, ARunsFilesAreFetchedAndStagedInAFolderThatGoesWithThem) {
  S3RVER_ENV(env);
  const auto session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  ScratchDir dir;
  const ObjectUrl input{testBucket, "runs/in/talk.vtt"};
  ASSERT_TRUE(storeObject(*session, dir.write("talk.vtt", "WEBVTT\n"), input, {}));
  // Does not exist yet; RemoteFiles has to make it when the first object needs a place.
  const std::string parent = dir.file("scratch");
  {
    // Lives in a block of its own, so that its destructor has run before the folder is checked
    // below.
    RemoteFiles files(parent, {});
    std::string local = "notes/local.vtt";
    ASSERT_TRUE(files.fetch(local));
    EXPECT_EQ(local, "notes/local.vtt");  // a local path passes through

    std::string in = input.text();
    ASSERT_TRUE(files.fetch(in));
    EXPECT_EQ(std::filesystem::path(in).filename(), "talk.vtt");
    EXPECT_EQ(dir.read(in), "WEBVTT\n");

    std::string out = "s3://test-bucket/runs/out/talk.wav";
    ASSERT_TRUE(files.stage(out));
    EXPECT_EQ(std::filesystem::path(out).filename(), "talk.wav");
    // stage() only hands out a name. Its folder is there already, so the run can write the file
    // straight away.
    EXPECT_FALSE(std::filesystem::exists(out));
    kit::testing::writeAll(out, "dub");
    ASSERT_TRUE(files.store());

    // This fetch fails after its folder and file name were noted, so the destructor has that
    // folder to remove as well.
    std::string missing = "s3://test-bucket/runs/in/absent.vtt";
    const auto fetched = files.fetch(missing);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(missing, "s3://test-bucket/runs/in/absent.vtt");
  }
  // The parent stays, but the fetched copy, the staged file and the folder of the failed fetch
  // must be gone.
  EXPECT_TRUE(std::filesystem::is_empty(parent));
  const auto copy = dir.file("back.wav");
  // The stored object outlives the local file it came from.
  ASSERT_TRUE(fetchObject(*session, {testBucket, "runs/out/talk.wav"}, copy, {}));
  EXPECT_EQ(dir.read(copy), "dub");
}

}  // namespace
}  // namespace s3
