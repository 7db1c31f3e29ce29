#include "internal/base/net/http.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// What the server saw of the last request.
struct Seen {
  std::string method, path, query, body;
  httplib::Headers headers;
};

// A cpp-httplib server on a free port of 127.0.0.1, running until the test ends.
struct LocalServer {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::atomic<bool> released{false};  // ends stalled handlers
  Seen seen;

  LocalServer() {
    auto record = [this](const httplib::Request& req) {
      seen = {req.method, req.path, "", req.body, req.headers};
      for (const auto& [name, value] : req.params) seen.query += name + "=" + value + ";";
    };
    server.Post("/echo", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_header("X-Reply", "yes");
      res.set_content("got " + req.body, "text/plain");
    });
    server.Put("/echo", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content("stored", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<Error>NoSuchKey</Error>", "application/xml");
    });
    server.Get("/data", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100000, 'd'), "application/octet-stream");
    });
    server.Get("/big-error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(std::string(200000, 'e'), "text/plain");
    });
    // 100000 bytes without a declared length.
    server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [](size_t offset, httplib::DataSink& sink) {
                                         if (offset >= 100000) {
                                           sink.done();
                                           return true;
                                         }
                                         const std::string block(10000, 'c');
                                         return sink.write(block.data(), block.size());
                                       });
    });
    server.Get("/slow", [this](const httplib::Request&, httplib::Response&) {
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Declares 100 bytes, sends 10, then stalls.
    server.Get("/partial", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "audio/pcm",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) return sink.write("0123456789", 10);
                                 while (!released)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 return false;
                               });
    });
    // 10 bytes every 400 ms for 2.4 s: slow, but never still for long.
    server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(60, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                 return sink.write("0123456789", 10);
                               });
    });
    // A 500 whose body never ends: slowly, or as fast as it can.
    for (const auto& [path, pause] :
         {std::pair{"/endless-error", 5}, std::pair{"/flooding-error", 0}}) {
      server.Get(path, [this, pause](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_chunked_content_provider(
            "text/plain", [this, pause](size_t, httplib::DataSink& sink) {
              std::this_thread::sleep_for(std::chrono::milliseconds(pause));
              const std::string block(1000, 'e');
              return !released && sink.write(block.data(), block.size());
            });
      });
    }
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    released = true;
    server.stop();
    thread.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

// A bare listening socket on 127.0.0.1, for what cpp-httplib hides (it drops
// headers with empty values) and for a port that refuses once closed.
struct RawListener {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;

  RawListener() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    auto* any = reinterpret_cast<sockaddr*>(&addr);
    if (::bind(fd, any, len) == 0 && ::listen(fd, 1) == 0 && ::getsockname(fd, any, &len) == 0) {
      port = ntohs(addr.sin_port);
    }
  }
  ~RawListener() { ::close(fd); }

  // Reads one request's head and answers 204.
  std::string answerOne() const {
    const int conn = ::accept(fd, nullptr, nullptr);
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(conn, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<size_t>(n));
    }
    const std::string_view reply = "HTTP/1.1 204 No Content\r\n\r\n";
    (void)!::write(conn, reply.data(), reply.size());
    ::close(conn);
    return head;
  }
};

TEST(Http, SendsAHeaderWithAnEmptyValue) {
  RawListener raw;
  ASSERT_NE(raw.port, 0);
  std::string head;
  std::thread server([&] { head = raw.answerOne(); });
  const auto resp = sendHttpRequest({.url = "http://127.0.0.1:" + std::to_string(raw.port) + "/",
                                     .headers = {{"xi-api-key", ""}}});
  server.join();
  ASSERT_TRUE(resp) << resp.error().message;
  EXPECT_EQ(resp->status, 204);
  EXPECT_EQ(resp->reason, "No Content");
  EXPECT_THAT(head, HasSubstr("\r\nxi-api-key:\r\n"));
}

TEST(Http, PostsBytesWithHeadersAndReadsTheWholeResponse) {
  LocalServer local;
  HttpRequest req{.method = "POST",
                  .url = local.url("/echo?output_format=pcm_44100"),
                  .headers = {{"Content-Type", "application/json"}, {"xi-api-key", ""}},
                  .body = R"({"text":"hi"})"};
  const auto resp = sendHttpRequest(req);
  ASSERT_TRUE(resp) << resp.error().message;
  EXPECT_EQ(resp->status, 200);
  EXPECT_EQ(resp->reason, "OK");
  EXPECT_EQ(resp->body, R"(got {"text":"hi"})");
  EXPECT_EQ(findHeader(*resp, "x-reply"), "yes");
  EXPECT_EQ(findHeader(*resp, "X-Absent"), std::nullopt);

  EXPECT_EQ(local.seen.method, "POST");
  EXPECT_EQ(local.seen.query, "output_format=pcm_44100;");
  EXPECT_EQ(local.seen.body, R"({"text":"hi"})");
  EXPECT_EQ(local.seen.headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(local.seen.headers.find("Content-Length")->second, "13");
  EXPECT_EQ(local.seen.headers.count("Expect"), 0u);
}

TEST(Http, PutsAFileWithItsLengthDeclaredAndNoContentTypeOfItsOwn) {
  LocalServer local;
  ScratchDir dir;
  const std::string path = dir.write("clip.wav", "0123456789abcdef");
  auto file = openFile(path, OpenMode::Read);
  ASSERT_TRUE(file) << file.error().message;
  HttpRequest req{.method = "PUT", .url = local.url("/echo"), .bodyFile = &*file, .bodyLength = 16};
  const auto resp = sendHttpRequest(req);
  ASSERT_TRUE(resp) << resp.error().message;
  EXPECT_EQ(resp->body, "stored");
  EXPECT_EQ(local.seen.method, "PUT");
  EXPECT_EQ(local.seen.body, "0123456789abcdef");
  EXPECT_EQ(local.seen.headers.find("Content-Length")->second, "16");
  EXPECT_EQ(local.seen.headers.count("Transfer-Encoding"), 0u);
  EXPECT_EQ(local.seen.headers.count("Content-Type"), 0u);

  // A file shorter than its declared length is an error, not a short upload.
  ASSERT_TRUE(file->seek(0));
  req.bodyLength = 20;
  const auto shortBody = sendHttpRequest(req);
  ASSERT_FALSE(shortBody);
  EXPECT_EQ(shortBody.error().message,
            "PUT \"" + local.url("/echo") + "\": request body ended after 16 of 20 bytes");
}

TEST(Http, StreamsASuccessfulBodyIntoTheFileAndKeepsAnErrorBodyAsBytes) {
  LocalServer local;
  ScratchDir dir;
  auto file = openFile(dir.file("out"), OpenMode::Truncate, 0644);
  ASSERT_TRUE(file) << file.error().message;

  const auto ok = sendHttpRequest({.url = local.url("/data"), .responseFile = &*file});
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->body, "");

  const auto missing = sendHttpRequest({.url = local.url("/missing"), .responseFile = &*file});
  ASSERT_TRUE(missing) << missing.error().message;
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->reason, "Not Found");
  EXPECT_EQ(missing->body, "<Error>NoSuchKey</Error>");
  EXPECT_EQ(dir.read("out"), std::string(100000, 'd'));
}

TEST(Http, BodiesAreBounded) {
  LocalServer local;
  ScratchDir dir;
  auto file = openFile(dir.file("out"), OpenMode::Truncate, 0644);
  ASSERT_TRUE(file) << file.error().message;
  // A 2xx body beyond the limit fails, declared or not, in memory or into a file.
  const struct {
    const char* path;
    File* responseFile;
  } tooLong[] = {
      {"/data", nullptr}, {"/chunked", nullptr}, {"/data", &*file}, {"/chunked", &*file}};
  for (const auto& c : tooLong) {
    SCOPED_TRACE(std::string(c.path) + (c.responseFile == nullptr ? " in memory" : " to a file"));
    const auto resp = sendHttpRequest(
        {.url = local.url(c.path), .responseFile = c.responseFile, .maxBodySize = 99999});
    ASSERT_FALSE(resp);
    EXPECT_EQ(resp.error().message,
              "GET \"" + local.url(c.path) + "\": response body exceeds 99999 bytes");
    const auto fits = sendHttpRequest(
        {.url = local.url(c.path), .responseFile = c.responseFile, .maxBodySize = 100000});
    ASSERT_TRUE(fits) << fits.error().message;
    EXPECT_EQ(fits->bodySize, 100000u);
    EXPECT_EQ(fits->body.size(), c.responseFile == nullptr ? 100000u : 0u);
  }

  // Any other body keeps its first 64 KiB and counts the rest.
  const auto error = sendHttpRequest({.url = local.url("/big-error"), .maxBodySize = 10});
  ASSERT_TRUE(error) << error.error().message;
  EXPECT_EQ(error->status, 500);
  EXPECT_EQ(error->body, std::string(65536, 'e'));
  EXPECT_EQ(error->bodySize, 200000u);
  EXPECT_EQ(shownBody(*error), std::string(65536, 'e') + "... [shortened; 200000 bytes in all]");

  const auto small = sendHttpRequest({.url = local.url("/missing")});
  ASSERT_TRUE(small);
  EXPECT_EQ(shownBody(*small), "<Error>NoSuchKey</Error>");
}

TEST(Http, URLsAreShownWithoutTheirUserInformation) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://user:pass@127.0.0.1:9/x?a=b@c", "http://127.0.0.1:9/x?a=b@c"},
      {"https://user:p@ss@host", "https://host"},
      {"http://:secret@host/path", "http://host/path"},
      {"http://host/path@x", "http://host/path@x"},
      {"https://api.example.com", "https://api.example.com"},
      {"user:pass@host/x", "host/x"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(urlForDisplay(url), shown) << url;

  const std::string port = std::to_string(RawListener().port);
  for (const std::string& url : std::vector<std::string>{
           "http://alice:s3cret@127.0.0.1:" + port + "/x", "http://alice:s3cret@127.0.0.1:x/ y"}) {
    SCOPED_TRACE(url);
    const auto failed = sendHttpRequest({.url = url, .timeLimit = std::chrono::seconds(10)});
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error().message, ::testing::Not(HasSubstr("s3cret")));
    EXPECT_THAT(failed.error().message, ::testing::Not(HasSubstr("alice")));
    EXPECT_THAT(failed.error().message, HasSubstr("\"http://127.0.0.1:"));
  }
}

TEST(Http, HeadReadsHeadersWithoutABody) {
  LocalServer local;
  const auto resp = sendHttpRequest({.method = "HEAD", .url = local.url("/data")});
  ASSERT_TRUE(resp) << resp.error().message;
  EXPECT_EQ(resp->status, 200);
  EXPECT_EQ(findHeader(*resp, "Content-Length"), "100000");
  EXPECT_EQ(resp->body, "");
}

TEST(Http, TransportFailuresNameMethodUrlAndCurlsReason) {
  LocalServer local;
  const auto slow =
      sendHttpRequest({.url = local.url("/slow"), .timeLimit = std::chrono::milliseconds(200)});
  ASSERT_FALSE(slow);
  EXPECT_THAT(slow.error().message, StartsWith("GET \"" + local.url("/slow") + "\": "));
  EXPECT_THAT(slow.error().message, HasSubstr("timed out"));

  const std::string url = "http://127.0.0.1:" + std::to_string(RawListener().port) + "/x";
  const auto refused = sendHttpRequest(
      {.method = "POST", .url = url, .body = "x", .timeLimit = std::chrono::seconds(10)});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, StartsWith("POST \"" + url + "\": "));
  EXPECT_THAT(refused.error().message, HasSubstr("onnect"));
}

TEST(Http, ACutBodyIsAnErrorOrOnRequestAPartialResponse) {
  LocalServer local;
  HttpRequest req{.url = local.url("/partial"), .timeLimit = std::chrono::milliseconds(300)};
  const auto failed = sendHttpRequest(req);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, HasSubstr("timed out"));

  req.keepPartialResponse = true;
  const auto partial = sendHttpRequest(req);
  ASSERT_TRUE(partial) << partial.error().message;
  EXPECT_EQ(partial->status, 200);
  EXPECT_EQ(partial->body, "0123456789");
  ASSERT_TRUE(partial->bodyError);
  EXPECT_THAT(partial->bodyError->message, StartsWith("GET \"" + local.url("/partial") + "\": "));

  // Before the headers arrive there is no response to keep.
  req.url = local.url("/slow");
  EXPECT_FALSE(sendHttpRequest(req));
}

TEST(Http, OnlyAnExchangeWithoutProgressForTheLimitIsCutAndThatIsTransient) {
  LocalServer local;
  const kit::testing::ScopedEnv limit(
      kit::testing::ScopedEnv::Changes{{"KIT_TEST_NO_PROGRESS_SECONDS", "1"}});
  const auto moving = exchangeHttpRequest({.url = local.url("/trickle"), .minimumRate = 1});
  ASSERT_TRUE(moving) << moving.error().error.message;
  EXPECT_EQ(moving->bodySize, 60u);
  // Moving, but slower than the request's minimum rate.
  const auto trickling = exchangeHttpRequest({.url = local.url("/trickle"), .minimumRate = 1000});
  ASSERT_FALSE(trickling);
  EXPECT_THAT(trickling.error().error.message, HasSubstr("Operation too slow"));
  EXPECT_TRUE(trickling.error().transient);

  for (const char* path : {"/slow", "/partial"}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    const auto stalled = exchangeHttpRequest({.url = local.url(path)});
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().error.message,
              "GET \"" + local.url(path) + "\": nothing sent or received for 1s");
    EXPECT_TRUE(stalled.error().transient);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
  // Refused here, not by the network: sending again would not help.
  const auto tooLong = exchangeHttpRequest({.url = local.url("/data"), .maxBodySize = 10});
  ASSERT_FALSE(tooLong);
  EXPECT_FALSE(tooLong.error().transient);
  EXPECT_TRUE(exchangeHttpRequest({.url = "http://127.0.0.1:1/"}).error().transient);
}

TEST(Http, AnErrorBodyThatNeverEndsIsReadForALimitedTimeAndSize) {
  LocalServer local;
  const struct {
    const char* path;
    Duration errorBodyTimeLimit;
    std::uint64_t leastRead, mostRead;
  } cases[] = {
      // A slow one until its time is up, a fast one until its size is.
      {"/endless-error", std::chrono::milliseconds(300), 1000, kMaxErrorBodyRead},
      {"/flooding-error", kDefaultErrorBodyTimeLimit, kMaxErrorBodyRead, 2 * kMaxErrorBodyRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    const auto answer =
        sendHttpRequest({.url = local.url(c.path), .errorBodyTimeLimit = c.errorBodyTimeLimit});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(answer->status, 500);
    EXPECT_TRUE(answer->bodyStopped);
    EXPECT_GE(answer->bodySize, c.leastRead);
    EXPECT_LE(answer->bodySize, c.mostRead);
    EXPECT_THAT(shownBody(*answer), StartsWith(std::string(1000, 'e')));
    EXPECT_THAT(shownBody(*answer),
                EndsWith(fmt::format("... [shortened; {} bytes read]", answer->bodySize)));
  }
}

TEST(Http, RefusesRequestsThatCannotBeWrittenSafely) {
  const struct {
    HttpRequest request;
    std::string error;
  } cases[] = {
      {{.url = "http://example.com/v1/voice\x01id"},
       "parse \"http://example.com/v1/voice\\x01id\": "},
      {{.url = "http://example.com/a b"}, "parse \"http://example.com/a b\": "},
      {{.url = "file:///etc/passwd"}, "unsupported protocol scheme \"file\""},
      {{.method = "GE T", .url = "http://example.com/"}, "invalid method \"GE T\""},
      {{.url = "http://example.com/", .headers = {{"xi-api-key", "k\r\nX-Evil: 1"}}},
       "invalid header field value for \"xi-api-key\""},
      {{.url = "http://example.com/", .headers = {{"Bad Name", "v"}}},
       "invalid header field name \"Bad Name\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    const auto checked = checkHttpRequest(c.request);
    ASSERT_FALSE(checked);
    EXPECT_THAT(checked.error().message, StartsWith(c.error));
    const auto sent = sendHttpRequest(c.request);
    ASSERT_FALSE(sent);
    EXPECT_THAT(sent.error().message, HasSubstr(c.error));
  }
  EXPECT_TRUE(checkHttpRequest({.url = "https://api.example.com/v1/x?output_format=pcm_44100"}));
}

}  // namespace
}  // namespace base
