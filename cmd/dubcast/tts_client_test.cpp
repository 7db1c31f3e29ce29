/*
 * Checks the request encoding byte for byte, then runs textToSpeech against a FakeTTS that answers
 * with scripted replies and records the calls it receives. Each test that needs a fake creates its
 * own, scripts a reply before a call that should reach it, and inspects the recorded calls
 * afterwards. Input that must be rejected early is proved by an empty call list as well as by the
 * error text.
 */
#include "cmd/dubcast/tts_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/dubcast/fake_tts.h"

namespace dubcast {
namespace {

using kit::testing::FakeTTS;
using kit::testing::TTSReply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The rows fill TTSRequest by position: text, model, previous text, next text, voice settings,
// output format. Most of these are strings, so reordering the members would still compile but swap
// their values. The sum 0.7 + 0.1 is 0.7999999999999999 as a double, not 0.8, which shows that
// nothing is rounded for display. In the escapes row the two-byte character passes through raw
// while U+2028 is escaped. In the last row 0xC3 opens a two-byte sequence that z cannot complete,
// so 0xFF and 0xC3 are each replaced and z survives.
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
  // JSON has no spelling for NaN or the infinities, so encoding has to fail instead of writing a
  // number.
  for (const double speed : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    const auto body = marshalTTSRequest({"a", "m", "", "", VoiceSettings{speed}, ""});
    ASSERT_FALSE(body);
    EXPECT_THAT(body.error().message, StartsWith("json: unsupported value: "));
  }
  // The same failure through textToSpeech gains the marshalling prefix and must happen before any
  // request goes out.
  FakeTTS fake;
  const auto audio =
      textToSpeech("key", "voice", {"a", "m", "", "", VoiceSettings{std::nan("")}, ""},
                   {fake.baseURL(), std::chrono::seconds(10)});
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
  const auto audio = textToSpeech("secret-key", "JBJrgDAlp6DJrjCGPCsb", req,
                                  {fake.baseURL(), std::chrono::seconds(10)});
  ASSERT_TRUE(audio) << audio.error().message;
  // Comparing whole strings covers the length and any zero bytes, so a body cut at a NUL would
  // fail here.
  EXPECT_EQ(*audio, pcm);

  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].problem, "");
  EXPECT_EQ(calls[0].voiceID, "JBJrgDAlp6DJrjCGPCsb");
  // The output format travels twice: in the URL's query, checked here, and as a member of the
  // body.
  EXPECT_EQ(calls[0].outputFormat, "pcm_44100");
  EXPECT_EQ(calls[0].apiKey, "secret-key");
  EXPECT_EQ(calls[0].contentType, "application/json");
  EXPECT_EQ(calls[0].accept, "audio/pcm");
  // This only ties the sent body to the encoder's result; the exact bytes are pinned by the
  // MarshalTTSRequest cases.
  EXPECT_EQ(calls[0].body, *marshalTTSRequest(req));
}

// 201 and 204 are successes in HTTP but still errors here, since only 200 is taken to carry audio.
// With an empty body the message ends right after the dash and space. The empty API key does not
// stop the request: the error still comes from the reply.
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
    const auto audio = textToSpeech("", "v", {"a", "m", "", "", std::nullopt, "pcm_44100"},
                                    {fake.baseURL(), std::chrono::seconds(10)});
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().message, c.error);
  }
}

TEST(TextToSpeech, TransportFailuresAndStallsEndTheCall) {
  FakeTTS fake;
  fake.script({{200, kit::testing::pcmTone(1000), 100}});
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  // The status is 200, yet the call fails while reading the body, so the time limit covers the
  // whole exchange and not just the wait for the headers.
  const auto stalled =
      textToSpeech("k", "v", req, {fake.baseURL(), std::chrono::milliseconds(300)});
  ASSERT_FALSE(stalled);
  EXPECT_THAT(stalled.error().message,
              StartsWith("failed to read response body: POST \"" + fake.baseURL() +
                         "/v1/text-to-speech/v?output_format=pcm_44100\": "));
  EXPECT_THAT(stalled.error().message, HasSubstr("timed out"));

  // Port 1 on the loopback address is expected to have no listener, so the failure comes at the
  // connection stage and carries a different prefix from the stall above. Only the prefix is
  // compared, which leaves the wording of the cause open.
  const auto refused =
      textToSpeech("k", "v", req, {"http://127.0.0.1:1", std::chrono::seconds(10)});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message,
              StartsWith("failed to make HTTP request: POST "
                         "\"http://127.0.0.1:1/v1/text-to-speech/v?output_format=pcm_44100\": "));
}

TEST(TextToSpeech, UnusableNamesFailBeforeAnythingIsSent) {
  FakeTTS fake;
  const TTSService service{fake.baseURL(), std::chrono::seconds(10)};
  const TTSRequest req{"a", "m", "", "", std::nullopt, "pcm_44100"};
  const auto control = textToSpeech("k", "voice\nid", req, service);
  ASSERT_FALSE(control);
  EXPECT_EQ(control.error().message,
            "failed to create HTTP request: invalid control character in URL");
  // A CR LF inside the key would end its header line and begin another, so the value is refused
  // while the request is being built.
  const auto badKey = textToSpeech("k\r\nX-Injected: 1", "v", req, service);
  ASSERT_FALSE(badKey);
  EXPECT_EQ(badKey.error().message,
            "failed to create HTTP request: invalid header field value for \"xi-api-key\"");
  // This must stay ahead of the loop below, whose requests do reach the fake.
  EXPECT_TRUE(fake.calls().empty());

  // Other characters are escaped and cannot leave the voice's path segment.
  for (const std::string voice : {"x?y=1#z", "..", "a b"}) {
    SCOPED_TRACE(voice);
    // An empty body with status 200 is still a success, so these cases need no audio.
    fake.script({{200, "", -1}});
    const auto audio = textToSpeech("k", voice, req, service);
    ASSERT_TRUE(audio) << audio.error().message;
    // Unescaped, ? would start a query, # a fragment, and .. could be resolved as a parent path;
    // getting the same voice back shows that each stayed one segment. back() picks the call just
    // made.
    EXPECT_EQ(fake.calls().back().voiceID, voice);
  }
}

}  // namespace
}  // namespace dubcast
