// cuetranslate against a stand-in chat-completions service on 127.0.0.1:
// what it asks, how it reads and checks the answers, what it does with bad
// ones and passing faults, and what its cache spares.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/fake_chat_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::ChatReply;
using kit::testing::FakeChatService;
using kit::testing::Received;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolRun;

// Goes to the tool in its environment, is expected back in the bearer header, and is searched for
// in the output of each run, so it must be text that no ordinary message contains.
constexpr const char* kKey = "sk-test-4f9a1c0e7d";

// Twelve cues of three seconds, "Sentence 1." to "Sentence 12.", with
// identifiers and a speaker.
std::string twelveCues(int edited = 0) {
  std::string vtt = "WEBVTT\n";
  for (int i = 1; i <= 12; i++) {
    // Cue i lasts from 3i to 3i + 2.5 seconds, each number padded on its own: cue 3 runs from
    // 09.000 to 11.500. Cue 12 ends at 38.5, so the minutes stay at 00. As i starts at 1, an
    // edited of 0 changes no cue.
    vtt += "\nc" + std::to_string(i) + "\n00:00:" + (i * 3 < 10 ? "0" : "") +
           std::to_string(i * 3) + ".000 --> 00:00:" + (i * 3 + 2 < 10 ? "0" : "") +
           std::to_string(i * 3 + 2) + ".500\n<v Ann>Sentence " + std::to_string(i) +
           (i == edited ? ", edited." : ".") + "\n";
  }
  return vtt;
}

// Plays the translator: the result differs from the source but keeps its length, so the cues stay
// within budget and the expected file can be made from the input.
std::string upper(const std::string& text) {
  std::string out;
  for (const char c : text) out += static_cast<char>(std::toupper(c));
  return out;
}

// The identifiers are strings counting the cues from 1 through the whole file, not the file's own
// c1, c2 and so on.
std::vector<std::string> idsOf(const Received& request) {
  std::vector<std::string> ids;
  const nlohmann::json asked = kit::testing::askedCues(request);
  for (const auto& cue : asked["cues"]) ids.push_back(cue["id"]);
  return ids;
}

class Service : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so files and request counts never carry over from
  // one test to the next.
  ScratchDir dir;
  FakeChatService service;

  void SetUp() override {
    dir.write("talk.vtt", twelveCues());
    service.answer = [](const Received& r, size_t) {
      return ChatReply{200, kit::testing::translationsOf(r, upper)};
    };
  }

  // Runs by runner: runTool, or with standard error on a terminal.
  template <typename Runner = decltype(&runTool)>
  ToolRun translate(std::vector<std::string> args = {}, Runner runner = &runTool) const {
    // The defaults go in front so that a test's own arguments come later and win, as when --batch
    // 2 follows --batch 5. One job keeps the requests in cue order, which lets tests index them.
    args.insert(args.begin(),
                {"-i", "talk.vtt", "-o", "talk.es.vtt", "--from", "en", "--to", "es", "--engine",
                 "openai", "--model", "test-model", "--batch", "5", "--jobs", "1"});
    const ToolRun run =
        runner("cuetranslate", args,
               {.cwd = dir.path,
                .env = {{"OPENAI_BASE_URL", service.baseURL()}, {"OPENAI_API_KEY", kKey}}});
    // Checked here so that failing runs are covered too. It has to be EXPECT, since gtest's ASSERT
    // macros only work in functions that return void.
    EXPECT_EQ((run.out + run.err).find(kKey), std::string::npos) << run.out << run.err;
    return run;
  }

  // Only tells that the file is there, so a test must remove an earlier run's output before
  // asking.
  bool written() const { return std::ifstream(dir.file("talk.es.vtt")).good(); }
};

TEST_F(Service, AsksInBatchesWithContextAndReadsOneTranslationPerCue) {
  const ToolRun run = translate();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Received> requests = service.received();
  // Twelve cues in batches of five make requests of 5, 5 and 2. This is fatal because the checks
  // below index the requests.
  ASSERT_EQ(requests.size(), 3u);
  for (const Received& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    const auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["model"], "test-model");
    EXPECT_EQ(body["response_format"], nlohmann::json({{"type", "json_object"}}));
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][1]["role"], "user");
  }
  EXPECT_EQ(idsOf(requests[0]), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(idsOf(requests[2]), (std::vector<std::string>{"11", "12"}));
  const auto middle = kit::testing::askedCues(requests[1]);
  // The batch holds cues 6 to 10; two sentences from each side go along as context without being
  // asked for.
  EXPECT_EQ(middle["before"], nlohmann::json({"Sentence 4.", "Sentence 5."}));
  EXPECT_EQ(middle["after"], nlohmann::json({"Sentence 11.", "Sentence 12."}));
  EXPECT_EQ(middle["cues"][0],
            nlohmann::json({{"id", "6"}, {"text", "Sentence 6."}, {"max_chars", 42}}));

  std::string expected = twelveCues();
  // The match starts at the end of the speaker tag, and the capitals no longer match, so the loop
  // ends. Identifiers, timings and speaker must come back unchanged.
  for (size_t at; (at = expected.find(">Sentence")) != std::string::npos;) {
    expected.replace(at, 9, ">SENTENCE");
  }
  EXPECT_EQ(dir.read("talk.es.vtt"), expected);
  EXPECT_NE(run.out.find("All 12 cues are within their length budget."), std::string::npos);
}

TEST_F(Service, RetriesABadAnswerThenReportsIt) {
  struct Case {
    const char* name;
    std::function<std::string(const Received&)> bad;
    std::string message;
  };
  // Each case starts from a good answer, so that the one thing it spoils is what the tool must
  // complain of.
  const auto translations = [](const Received& r) {
    return nlohmann::json::parse(kit::testing::translationsOf(r, upper));
  };
  const std::vector<Case> cases = {
      {"a missing identifier",
       [&](const Received& r) {
         auto answer = translations(r);
         answer["translations"].erase(answer["translations"].begin() + 1);
         return answer.dump();
       },
       "openai: the answer has no translation of cue 2"},
      {"a duplicated identifier",
       [&](const Received& r) {
         auto answer = translations(r);
         // This also leaves cue 2 without a translation, yet the duplicate is what must be
         // reported.
         answer["translations"][1]["id"] = "1";
         return answer.dump();
       },
       "openai: the answer translates cue 1 twice"},
      {"an empty translation",
       [&](const Received& r) {
         auto answer = translations(r);
         answer["translations"][0]["text"] = " ";
         return answer.dump();
       },
       "openai: the answer's translation of cue 1 is empty"},
      {"an answer that is not JSON",
       [](const Received&) { return std::string("Sure! Here are the translations: ..."); },
       "openai: the answer is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cuts just before c3, keeping the blank line after cue 2. Two cues fit one batch, so each
    // attempt is one request.
    dir.write("talk.vtt", twelveCues().substr(0, twelveCues().find("\nc3\n") + 1));
    // Once bad, then good: taken on the second attempt.
    const size_t before = service.received().size();
    // The index is compared with the count taken before the run, so only this run's first request
    // gets the bad answer.
    service.answer = [&](const Received& r, size_t index) {
      return ChatReply{200, index == before ? c.bad(r) : kit::testing::translationsOf(r, upper)};
    };
    // Each case has its own cache; the same two cues, once stored by an earlier case, would need
    // no request.
    const ToolRun mended = translate({"--cache-dir", dir.file(std::string("cache ") + c.name)});
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(service.received().size() - before, 2u);
    EXPECT_NE(mended.err.find(c.message + "; trying again in"), std::string::npos) << mended.err;
    (void)std::remove(dir.file("talk.es.vtt").c_str());

    // Always bad: reported once the attempts are spent, nothing written.
    service.answer = [&](const Received& r, size_t) { return ChatReply{200, c.bad(r)}; };
    const size_t sent = service.received().size();
    // All cases share this cache, so the count below also shows that bad answers are not stored.
    // --retries 3 means three attempts in all, not three after the first.
    const ToolRun failed = translate({"--retries", "3", "--cache-dir", dir.file("other cache")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(service.received().size() - sent, 3u);
    EXPECT_NE(failed.err.find("Error: translate cues 1-2: " + c.message), std::string::npos)
        << failed.err;
    EXPECT_FALSE(written());
  }
}

TEST_F(Service, RidesOutPassingFaultsAndNeverShowsTheKey) {
  service.injectFaults(kit::testing::FaultMix{.seed = 7, .rate = 0.6, .maxInARow = 2});
  // Six batches over three jobs arrive in no fixed order, so only the outcome is checked.
  const ToolRun run = translate({"--jobs", "3", "--batch", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Without this count, a run that met no fault would pass and prove nothing.
  int faults = 0;
  for (const auto& [kind, count] : service.faultsSent()) faults += count;
  EXPECT_GT(faults, 0);
  EXPECT_TRUE(written());

  // A refusal that echoes the key is told without it, and not retried.
  service.injectFaults(std::nullopt);
  service.answer = [](const Received&, size_t) {
    return ChatReply{
        401, std::string(R"({"error":{"message":"Incorrect API key provided: )") + kKey + "\"}}"};
  };
  const size_t sent = service.received().size();
  // The run above has already stored these cues; an empty cache forces a request that can be
  // refused.
  const ToolRun refused = translate({"--cache-dir", dir.file("empty cache"), "-o", "x.vtt"});
  EXPECT_EQ(refused.status, 1);
  // One request although the cues make three batches: the refusal also stops the batches not yet
  // sent.
  EXPECT_EQ(service.received().size() - sent, 1u);
  EXPECT_NE(refused.err.find("openai: 401"), std::string::npos) << refused.err;
}

TEST_F(Service, ARerunSendsNothingAndAnEditedCueOneBatch) {
  ASSERT_EQ(translate().status, 0);
  ASSERT_EQ(service.received().size(), 3u);
  const std::string first = dir.read("talk.es.vtt");

  const ToolRun rerun = translate();
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(service.received().size(), 3u);
  EXPECT_EQ(dir.read("talk.es.vtt"), first);

  dir.write("talk.vtt", twelveCues(7));
  const ToolRun edited = translate();
  ASSERT_EQ(edited.status, 0) << edited.err;
  const std::vector<Received> requests = service.received();
  ASSERT_EQ(requests.size(), 4u);
  // The edited cue is asked again with the two on either side, whose context it belongs to. These
  // five fill exactly one batch, and the other seven come from the cache.
  EXPECT_EQ(idsOf(requests[3]), (std::vector<std::string>{"5", "6", "7", "8", "9"}));
  EXPECT_NE(dir.read("talk.es.vtt").find("SENTENCE 7, EDITED."), std::string::npos);
}

TEST_F(Service, ReportsCuesOverBudgetAndFailsPastMaxOver) {
  service.answer = [](const Received& r, size_t) {
    return ChatReply{200, kit::testing::translationsOf(r, [](const std::string& text) {
                       // Against a budget of 42 characters, 63 is 21 too many, and 21 / 42 is 50%.
                       return text == "Sentence 3." ? std::string(63, 'x') : text;
                     })};
  };
  const ToolRun over = translate();
  ASSERT_EQ(over.status, 0) << over.err;
  EXPECT_NE(over.out.find("1 of 12 cues over their length budget: cue 3 by 21 characters (50%)."),
            std::string::npos)
      << over.out;
  (void)std::remove(dir.file("talk.es.vtt").c_str());

  const ToolRun failed = translate({"--max-over", "40"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Error: cue 3 is 50% over its length budget, more than --max-over "
                            "40; nothing written"),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(written());
  // The limit is inclusive: 50% over passes at 50 and fails at 40.
  EXPECT_EQ(translate({"--max-over", "50"}).status, 0);
}

TEST_F(Service, ADryRunSendsAndWritesNothing) {
  const ToolRun run = translate({"--dry-run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(service.received().empty());
  EXPECT_FALSE(written());
  EXPECT_NE(run.out.find("cue 6 (at most 42 characters): Sentence 6.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Dry run: 0 cues from the cache; 12 would be sent to test-model in 3 "
                         "requests."),
            std::string::npos)
      << run.out;
}

TEST_F(Service, ShowsProgressOnATerminalOnly) {
  KIT_SKIP_UNDER_WINE("Wine's console draws on the terminal in escape sequences of its own");
  const ToolRun onTerminal = translate({}, &kit::testing::runWithErrorOnTerminal);
  ASSERT_EQ(onTerminal.status, 0) << onTerminal.err;
  EXPECT_NE(onTerminal.err.find("cues 12/12 ["), std::string::npos) << onTerminal.err;
  // The progress line must be wiped at the end, leaving the cursor on an empty line.
  EXPECT_EQ(kit::testing::lastScreenLine(onTerminal.err), "");

  (void)std::remove(dir.file("talk.es.vtt").c_str());
  // With a fresh cache the cues are translated again, so the silence is not merely for lack of
  // work.
  const ToolRun inAFile = translate({"--cache-dir", dir.file("fresh cache")});
  ASSERT_EQ(inAFile.status, 0) << inAFile.err;
  EXPECT_EQ(inAFile.err, "");
}

}  // namespace
