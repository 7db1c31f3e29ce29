#include "cmd/dubcast/speech/tts_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/fake_speech_service.h"
#include "tests/support/scratch.h"

namespace dubcast {
namespace {

using kit::testing::FakeTTS;
using kit::testing::TTSReply;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// textToSpeech into an unnamed file: the audio it wrote, or its error.
base::Result<std::string> speak(const std::string& apiKey, const std::string& voiceID,
                                const TTSRequest& req, const TTSService& service,
                                AnswerLimits limits = {1 << 20, std::chrono::seconds(10)}) {
  const kit::testing::ScratchDir dir;
  auto file = base::openFile(dir.file("audio"), base::OpenMode::Truncate);
  if (!file) return std::unexpected(file.error());
  const auto size = textToSpeech(apiKey, voiceID, req, *file, limits, service);
  if (!size) return std::unexpected(size.error());
  std::string audio(*size, '\0');
  EXPECT_EQ(file->readAt(audio.data(), audio.size(), 0), audio.size());
  EXPECT_EQ(file->size(), *size);
  return audio;
}

TEST(MarshalTTSRequest, WritesTheExactBodyBytes) {
  const struct {
    const char* name;
    TTSRequest request;
    std::string body;
  } cases[] = {
      {"every member",
       {"Hello", "eleven_multilingual_v2", "Before", "After", VoiceSettings{1.1}, "pcm_44100"},
       R"({"text":"Hello","model_id":"eleven_multilingual_v2","previous_text":"Before",)"
       R"("next_text":"After","voice_settings":{"speed":1.1},"output_format":"pcm_44100"})"},
      {"empty members left out, empty text kept",
       {"", "m", "", "", std::nullopt, ""},
       R"({"text":"","model_id":"m"})"},
      {"speed 0 gives an empty object",
       {"a", "m", "", "", VoiceSettings{0}, "f"},
       R"({"text":"a","model_id":"m","voice_settings":{},"output_format":"f"})"},
      {"shortest round-trip number",
       {"a", "m", "", "", VoiceSettings{0.7 + 0.1}, ""},
       R"({"text":"a","model_id":"m","voice_settings":{"speed":0.7999999999999999}})"},
      {"whole and tiny numbers",
       {"a", "m", "", "", VoiceSettings{2}, ""},
       R"({"text":"a","model_id":"m","voice_settings":{"speed":2}})"},
      {"exponent form",
       {"a", "m", "", "", VoiceSettings{1e-7}, ""},
       R"({"text":"a","model_id":"m","voice_settings":{"speed":1e-7}})"},
      {"escapes",
       {"<b> & \"q\" \\ \n\t\x01 caf\xc3\xa9 \xe2\x80\xa8", "m", "", "", std::nullopt, ""},
       R"({"text":"\u003cb\u003e \u0026 \"q\" \\ \n\t\u0001 caf)"
       "\xc3\xa9"
       R"( \u2028","model_id":"m"})"},
      {"invalid UTF-8 bytes become U+FFFD each",
       {"a\xff\xc3z", "m", "", "", std::nullopt, ""},
       "{\"text\":\"a\xef\xbf\xbd\xef\xbf\xbdz\",\"model_id\":\"m\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto body = marshalTTSRequest(c.request);
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(*body, c.body);
  }
}

TEST(MarshalTTSRequest, ASpeedThatIsNotFiniteCannotBeEncoded) {
  for (const double speed : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    const auto body = marshalTTSRequest({"a", "m", "", "", VoiceSettings{speed}, ""});
    ASSERT_FALSE(body);
    EXPECT_THAT(body.error().message, StartsWith("json: unsupported value: "));
  }
  FakeTTS fake;
  const auto audio =
      speak("key", "voice", {"a", "m", "", "", VoiceSettings{std::nan("")}, ""}, {fake.baseURL()});
  ASSERT_FALSE(audio);
  EXPECT_EQ(audio.error().message, "failed to marshal request: json: unsupported value: NaN");
  EXPECT_TRUE(fake.calls().empty());
}

TEST(TextToSpeech, PostsTheRequestAndReturnsTheAudioUnchanged) {
  FakeTTS fake;
  const std::string pcm = kit::testing::pcmTone(1001) + "\x01";  // odd, not looked at
  fake.script({{200, pcm, -1}});
  const TTSRequest req{"Hello <world>", "eleven_multilingual_v2", "", "Next", std::nullopt,
                       "pcm_44100"};
  const auto audio = speak("secret-key", "JBFqnCBsd6RMkjVDRZzb", req, {fake.baseURL()});
  ASSERT_TRUE(audio) << audio.error().message;
  EXPECT_EQ(*audio, pcm);

  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].problem, "");
  EXPECT_EQ(calls[0].voiceID, "JBFqnCBsd6RMkjVDRZzb");
  EXPECT_EQ(calls[0].outputFormat, "pcm_44100");
  EXPECT_EQ(calls[0].apiKey, "secret-key");
  EXPECT_EQ(calls[0].contentType, "application/json");
  EXPECT_EQ(calls[0].accept, "audio/pcm");
  EXPECT_EQ(calls[0].body, *marshalTTSRequest(req));
}

TEST(TextToSpeech, EveryStatusButOkIsAnErrorWithTheBody) {
  FakeTTS fake;
  const std::string refusal =
      R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})";
  const struct {
    TTSReply reply;
    std::string error;
  } cases[] = {
      {{401, refusal, -1}, "non-200 response: 401 - " + refusal},
      {{201, "created", -1}, "non-200 response: 201 - created"},
      {{204, "", -1}, "non-200 response: 204 - "},
      {{500, "busy", -1}, "non-200 response: 500 - busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    fake.script({c.reply});
    const auto audio =
        speak("", "v", {"a", "m", "", "", std::nullopt, "pcm_44100"}, {fake.baseURL()});
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().message, c.error);
  }
}

TEST(TextToSpeech, TransportFailuresAndStallsEndTheCall) {
  FakeTTS fake;
  fake.script({{200, kit::testing::pcmTone(1000), 100}});
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  const auto stalled =
      speak("k", "v", req, {fake.baseURL()}, {1 << 20, std::chrono::milliseconds(300)});
  ASSERT_FALSE(stalled);
  EXPECT_THAT(stalled.error().message,
              StartsWith("failed to read response body: POST \"" + fake.baseURL() +
                         "/v1/text-to-speech/v?output_format=pcm_44100\": "));
  EXPECT_THAT(stalled.error().message, HasSubstr("timed out"));

  const auto refused = speak("k", "v", req, {"http://127.0.0.1:1"});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message,
              StartsWith("failed to make HTTP request: POST "
                         "\"http://127.0.0.1:1/v1/text-to-speech/v?output_format=pcm_44100\": "));
}

TEST(TextToSpeech, UnusableNamesFailBeforeAnythingIsSent) {
  FakeTTS fake;
  const TTSService service{fake.baseURL()};
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  const auto control = speak("k", "voice\nid", req, service);
  ASSERT_FALSE(control);
  EXPECT_EQ(control.error().message,
            "failed to create HTTP request: invalid control character in URL");
  const auto badKey = speak("k\r\nX-Injected: 1", "v", req, service);
  ASSERT_FALSE(badKey);
  EXPECT_EQ(badKey.error().message,
            "failed to create HTTP request: invalid header field value for \"xi-api-key\"");
  EXPECT_TRUE(fake.calls().empty());

  // Other characters are escaped and cannot leave the voice's path segment.
  for (const std::string voice : {"x?y=1#z", "..", "a b"}) {
    SCOPED_TRACE(voice);
    fake.script({{200, "", -1}});
    const auto audio = speak("k", voice, req, service);
    ASSERT_TRUE(audio) << audio.error().message;
    EXPECT_EQ(fake.calls().back().voiceID, voice);
  }
}

TEST(TextToSpeech, AnAnswerThatSaysItIsTextIsNoAudio) {
  FakeTTS fake;
  const TTSService service{fake.baseURL()};
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  const struct {
    std::string contentType, body;
    bool audio;
  } cases[] = {
      {"text/html; charset=utf-8", "<html><body>Log in to the proxy</body></html>", false},
      {"application/json", R"({"detail":"quota_exceeded"})", false},
      {"Text/Plain", "busy", false},
      {"application/problem+json", "{}", false},
      {"application/xml", "<Error/>", false},
      {"audio/pcm", "\x01\x02", true},
      {"audio/mpeg", "\xff\xfb", true},
      {"application/octet-stream", "\x01\x02", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    fake.script({{200, c.body, -1, c.contentType}});
    const auto audio = speak("k", "v", req, service);
    if (c.audio) {
      ASSERT_TRUE(audio) << audio.error().message;
      EXPECT_EQ(*audio, c.body);
    } else {
      ASSERT_FALSE(audio);
      EXPECT_EQ(audio.error().message, "non-audio response: " + c.contentType + " - " + c.body);
    }
  }
}

TEST(TextToSpeech, AnswersAreBounded) {
  FakeTTS fake;
  const TTSService service{fake.baseURL()};
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  fake.script({{200, kit::testing::pcmTone(5000), -1}, {200, kit::testing::pcmTone(5001), -1}});
  EXPECT_TRUE(speak("k", "v", req, service, {10000, std::chrono::seconds(10)}));
  const auto tooLong = speak("k", "v", req, service, {10000, std::chrono::seconds(10)});
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().message,
            "failed to read response body: POST \"" + fake.baseURL() +
                "/v1/text-to-speech/v?output_format=pcm_44100\": response body exceeds 10000 "
                "bytes");

  // Error bodies are shown up to 64 KiB, with the whole size.
  fake.script(
      {{500, std::string(100000, 'e'), -1}, {200, std::string(70000, 'h'), -1, "text/html"}});
  const auto refused = speak("k", "v", req, service);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "non-200 response: 500 - " + std::string(65536, 'e') +
                                         "... [shortened; 100000 bytes in all]");
  const auto page = speak("k", "v", req, service);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message, "non-audio response: text/html - " + std::string(65536, 'h') +
                                      "... [shortened; 70000 bytes in all]");
}

TEST(TextToSpeech, NoErrorShowsTheKeyOrTheServicesUserInformation) {
  FakeTTS fake;
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  // A service that echoes the headers it was sent.
  fake.setResponder([](const kit::testing::TTSCall& call) {
    return TTSReply{401, "bad xi-api-key: " + call.apiKey, -1};
  });
  const auto echoed = speak("sk_live_1234", "v", req, {fake.baseURL()});
  ASSERT_FALSE(echoed);
  EXPECT_EQ(echoed.error().message, "non-200 response: 401 - bad xi-api-key: [redacted]");

  // Also when the 64 KiB shown of a body, kept or written, end inside it.
  for (const auto& [status, type] : {std::pair{500, ""}, std::pair{200, "text/html"}}) {
    SCOPED_TRACE(status);
    fake.setResponder([&](const kit::testing::TTSCall& call) {
      return TTSReply{status, std::string((64 << 10) - 5, 'e') + call.apiKey + "!", -1, type};
    });
    const auto cut = speak("sk_live_1234", "v", req, {fake.baseURL()});
    ASSERT_FALSE(cut);
    EXPECT_THAT(cut.error().message,
                HasSubstr(std::string(100, 'e') + "[redacted]... [shortened; 65544 bytes in all]"));
  }

  const auto unreachable = speak("sk_live_1234", "v", req, {"http://dub:hunter2@127.0.0.1:1"});
  ASSERT_FALSE(unreachable);
  EXPECT_THAT(unreachable.error().message,
              StartsWith("failed to make HTTP request: POST "
                         "\"http://127.0.0.1:1/v1/text-to-speech/v?output_format=pcm_44100\": "));
  EXPECT_THAT(unreachable.error().message, Not(HasSubstr("hunter2")));
}

}  // namespace
}  // namespace dubcast
