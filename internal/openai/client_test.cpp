#include "internal/openai/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/fake_transcription_service.h"
#include "tests/support/scratch.h"

namespace openai {
namespace {

using kit::testing::FakeTranscriptionService;
using kit::testing::Reply;
using kit::testing::ScratchDir;

struct Upload {
  base::Result<Transcription> result;
  std::vector<kit::testing::Received> requests;
};

Upload upload(FakeTranscriptionService& service, const std::string& audio,
              AudioTranscriptionNewParams p, const std::string& key = "sk-test") {
  ScratchDir dir;
  auto file = base::openFile(dir.write("audio.mp3", audio), base::OpenMode::Read);
  EXPECT_TRUE(file) << file.error().message;
  p.File = &*file;
  Client client{key, service.baseURL()};
  return Upload{Transcribe(client, p), service.received()};
}

std::string header(const kit::testing::Received& r, const std::string& name) {
  return r.header(name);
}

TEST(Transcribe, SendsTheMultipartBodyExactly) {
  FakeTranscriptionService service;
  service.answer = [](const kit::testing::Received&, size_t) { return Reply{200, "1\nhi\n"}; };
  constexpr char kAudio[] = "ID3\0\xff\xfb binary \r\n--";
  const std::string audio(kAudio, sizeof kAudio - 1);
  const auto up =
      upload(service, audio, {.Model = {"whisper-1"}, .ResponseFormat = "srt", .Language = "en"});
  ASSERT_TRUE(up.result.has_value()) << up.result.error().message;
  EXPECT_EQ(up.result->Text, "1\nhi\n");
  ASSERT_EQ(up.requests.size(), 1u);
  const auto& r = up.requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/audio/transcriptions");
  EXPECT_EQ(header(r, "Authorization"), "Bearer sk-test");
  EXPECT_EQ(header(r, "Content-Length"), std::to_string(r.body.size()));
  EXPECT_EQ(header(r, "Transfer-Encoding"), "<none>");
  const std::string type = header(r, "Content-Type");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(type, m, std::regex("multipart/form-data; boundary=([0-9a-f]{60})")))
      << type;
  const auto parts = kit::testing::parseMultipart(r.body, m[1]);
  ASSERT_TRUE(parts.has_value()) << r.body;
  ASSERT_EQ(parts->size(), 4u);
  EXPECT_EQ((*parts)[0].headers,
            "Content-Disposition: form-data; name=\"file\"; filename=\"audio.mp3\"\r\n"
            "Content-Type: application/octet-stream\r\n");
  EXPECT_EQ((*parts)[0].content, audio);
  EXPECT_EQ((*parts)[1].headers, "Content-Disposition: form-data; name=\"model\"\r\n");
  EXPECT_EQ((*parts)[1].content, "whisper-1");
  EXPECT_EQ((*parts)[2].headers, "Content-Disposition: form-data; name=\"response_format\"\r\n");
  EXPECT_EQ((*parts)[2].content, "srt");
  EXPECT_EQ((*parts)[3].headers, "Content-Disposition: form-data; name=\"language\"\r\n");
  EXPECT_EQ((*parts)[3].content, "en");
}

TEST(Transcribe, LeavesOutEmptyFieldsAndSendsAnEmptyFileAndKey) {
  FakeTranscriptionService service;
  service.answer = [](const kit::testing::Received&, size_t) {
    return Reply{200, R"({"text":"hello","other":1})"};
  };
  const auto up = upload(service, "", {.Model = {"whisper-1"}}, "");
  ASSERT_TRUE(up.result.has_value()) << up.result.error().message;
  EXPECT_EQ(up.result->Text, "hello");  // no format: the reply is JSON
  const auto& r = up.requests.at(0);
  EXPECT_EQ(header(r, "Authorization"), "Bearer ");
  const std::string boundary = header(r, "Content-Type").substr(30);
  const auto parts = kit::testing::parseMultipart(r.body, boundary);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].content, "");
  EXPECT_EQ((*parts)[1].content, "whisper-1");
}

TEST(Transcribe, ReadsRepliesByStatusAndFormat) {
  const struct {
    const char* name;
    std::string format;
    Reply reply;
    std::optional<std::string> text;  // else the error
    std::string error;
  } cases[] = {
      {"raw srt",
       "srt",
       {200, "1\n00:00:01,000 --> 00:00:02,000\nHi\n"},
       "1\n00:00:01,000 --> 00:00:02,000\nHi\n",
       ""},
      {"raw vtt", "vtt", {200, "WEBVTT\n"}, "WEBVTT\n", ""},
      {"raw text", "text", {200, "plain"}, "plain", ""},
      {"srt as plain text", "srt", {200, "1\n", "text/plain; charset=utf-8"}, "1\n", ""},
      {"a portal's page is no transcript",
       "srt",
       {200, "<html>Sign in</html>", "Text/HTML; charset=utf-8"},
       std::nullopt,
       "openai: not a transcript: Text/HTML; charset=utf-8 - <html>Sign in</html>"},
      {"nor is a JSON error",
       "text",
       {200, R"({"error":"x"})", "application/problem+json"},
       std::nullopt,
       R"(openai: not a transcript: application/problem+json - {"error":"x"})"},
      {"empty srt", "srt", {200, ""}, "", ""},
      {"SRT in capitals is JSON", "SRT", {200, R"({"text":"json"})"}, "json", ""},
      {"json", "json", {200, R"({"text":"t"})"}, "t", ""},
      {"json without text", "json", {200, R"({"x":1})"}, "", ""},
      {"bad json", "json", {200, "1\nnot json"}, std::nullopt, "json: the reply is not valid JSON"},
      {"201 is an error", "srt", {201, "made"}, std::nullopt, "openai: 201 Created: made"},
      {"error status, empty body",
       "srt",
       {500, ""},
       std::nullopt,
       "openai: 500 Internal Server Error: "},
      {"the key never shows",
       "srt",
       {401, "Incorrect API key provided: sk-test."},
       std::nullopt,
       "openai: 401 Unauthorized: Incorrect API key provided: [redacted]."},
      {"a long error body is shortened",
       "srt",
       {500, std::string(100000, 'x')},
       std::nullopt,
       "openai: 500 Internal Server Error: " + std::string(65536, 'x') +
           "... [shortened; 100000 bytes in all]"},
  };
  FakeTranscriptionService service;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.answer = [&](const kit::testing::Received&, size_t) { return c.reply; };
    const auto up = upload(service, "mp3", {.Model = {"whisper-1"}, .ResponseFormat = c.format});
    if (c.text) {
      ASSERT_TRUE(up.result.has_value()) << up.result.error().message;
      EXPECT_EQ(up.result->Text, *c.text);
    } else {
      ASSERT_FALSE(up.result.has_value());
      EXPECT_EQ(up.result.error().message, c.error);
    }
  }
}

TEST(Transcribe, AnUnreachableServiceIsATransportError) {
  int port;
  {
    FakeTranscriptionService gone;
    port = gone.port();
  }
  ScratchDir dir;
  auto file = base::openFile(dir.write("a.mp3", "x"), base::OpenMode::Read);
  ASSERT_TRUE(file) << file.error().message;
  const auto result =
      Transcribe({"sk-test", "http://user:pa55@127.0.0.1:" + std::to_string(port) + "/v1"},
                 {.File = &*file, .Model = {"whisper-1"}});
  ASSERT_FALSE(result.has_value());
  // The URL is named without its user information.
  EXPECT_THAT(result.error().message,
              ::testing::StartsWith("POST \"http://127.0.0.1:" + std::to_string(port) +
                                    "/v1/audio/transcriptions\": "));
  EXPECT_EQ(result.error().message.find("pa55"), std::string::npos);
}

TEST(Transcribe, AKeyThatALengthLimitCutsIsRedactedToo) {
  const std::string key = "sk-test-0123456789abcdef";
  FakeTranscriptionService service;
  // The key crosses the 300th character of the retry notice's error, then
  // the end of the 64 KiB kept of an error body.
  const std::string prefix = "openai: 500 Internal Server Error: ";
  service.answer = [&](const kit::testing::Received&, size_t index) {
    if (index == 0) return Reply{500, std::string(290 - prefix.size(), 'x') + key};
    return Reply{500, std::string((64 << 10) - 6, 'y') + key + std::string(100, 'z')};
  };
  std::vector<std::string> notices;
  const TranscribeCalls calls{
      .retrying = {{.attempts = 2, .backoffBase = std::chrono::milliseconds(1)},
                   [&](const std::string& line) { notices.push_back(line); }}};
  ScratchDir dir;
  auto file = base::openFile(dir.write("a.mp3", "x"), base::OpenMode::Read);
  ASSERT_TRUE(file) << file.error().message;
  const auto result =
      Transcribe({key, service.baseURL()}, {.File = &*file, .Model = {"whisper-1"}}, calls);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_THAT(notices[0], ::testing::StartsWith("transcription: " + prefix +
                                                std::string(290 - prefix.size(), 'x') +
                                                "[redacted]; trying again in "));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, prefix + std::string((64 << 10) - 6, 'y') +
                                        "[redacted]... [shortened; 65654 bytes in all]");
}

TEST(Transcribe, AnAttemptEndsAtItsTimeLimit) {
  FakeTranscriptionService service;
  // The answer takes longer than the attempt may.
  service.limitInFlight(0, std::chrono::seconds(2));
  ScratchDir dir;
  auto file = base::openFile(dir.write("a.mp3", "x"), base::OpenMode::Read);
  ASSERT_TRUE(file) << file.error().message;
  const auto start = std::chrono::steady_clock::now();
  const auto result = Transcribe({"k", service.baseURL()}, {.File = &*file, .Model = {"whisper-1"}},
                                 {.timeLimit = std::chrono::milliseconds(300)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().message, ::testing::HasSubstr("timed out"));
}

TEST(NewClient, TakesTheBaseFromTheEnvironment) {
  ::unsetenv("OPENAI_BASE_URL");
  EXPECT_EQ(NewClient("k").BaseURL, "https://api.openai.com/v1");
  ::setenv("OPENAI_BASE_URL", "http://localhost:8080/v1/", 1);
  EXPECT_EQ(NewClient("k").BaseURL, "http://localhost:8080/v1");
  ::unsetenv("OPENAI_BASE_URL");
}

}  // namespace
}  // namespace openai
