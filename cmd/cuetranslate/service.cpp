/*
 * Translates passages through a chat service, asking only for those without a cached translation.
 * planRequests comes first: it gives each passage with text its key, takes over cached
 * translations and groups the rest into batches. translateWithService then works through the
 * batches, several at a time; each sends its request, has the answer checked in full, and stores
 * the translations both in the passages and in files under the planned keys. Keys, budgets and
 * batches refer to passages by index, so the list must not be reordered or resized between the two
 * calls.
 */
#include "cmd/cuetranslate/service.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "internal/base/core/ordered_jobs.h"
#include "internal/base/core/paths.h"
#include "internal/base/net/in_flight_limit.h"
#include "internal/base/platform/crypto.h"
#include "internal/base/platform/files.h"
#include "internal/openai/chat.h"

namespace cuetranslate {
namespace {

// Passages on each side of a batch sent as its context, and so part of each
// passage's cache key.
constexpr size_t kContext = 2;

// Bytes are taken as unsigned so that each gives exactly two digits; a SHA-256 digest of 32 bytes
// becomes a 64-letter file name.
std::string hex(std::string_view bytes) {
  std::string text;
  for (const unsigned char b : bytes) text += fmt::format("{:02x}", b);
  return text;
}

// The texts of up to kContext passages with text before i (step -1) or after.
std::vector<std::string> contextOf(const std::vector<Passage>& passages, size_t i, int step) {
  std::vector<std::string> texts;
  // The index is signed because a walk with step -1 ends by going below zero. Passages without
  // text are passed over and do not use up the context.
  for (auto at = static_cast<std::ptrdiff_t>(i) + step;
       at >= 0 && at < static_cast<std::ptrdiff_t>(passages.size()) && texts.size() < kContext;
       at += step) {
    const Passage& p = passages[static_cast<size_t>(at)];
    if (!p.text.empty()) texts.push_back(p.text);
  }
  // Walking backwards finds the nearest passage first: from 5 it collects 4, then 3. Reversed, the
  // context reads in the file's order.
  if (step < 0) std::ranges::reverse(texts);
  return texts;
}

// The context hashed is the passage's own neighbours, not its batch's, so the key does not depend
// on how passages fall into batches. Editing a passage also changes the keys of neighbours that
// have it as context, and another speaking rate changes a key once it alters the budget.
std::string cacheKey(const std::vector<Passage>& passages, size_t i, size_t budget,
                     const ServiceSettings& s) {
  // A JSON array keeps the fields apart; plain concatenation could give two different sets of
  // fields the same text.
  const nlohmann::json shape{"service",
                             s.model,
                             s.from,
                             s.to,
                             passages[i].text,
                             contextOf(passages, i, -1),
                             contextOf(passages, i, 1),
                             budget};
  return hex(base::sha256(shape.dump()));
}

std::string cachePath(const ServiceSettings& s, const std::string& key) {
  return base::joinPath(s.cacheFolder, key + ".txt");
}

// The shape of the answer described here is the one readAnswer accepts, so the two must change
// together. Doubled braces are how fmt writes a literal brace; the single pairs take the two
// language codes.
std::string instructions(const ServiceSettings& s) {
  return fmt::format(
      "You translate the subtitles of a talk from the language with code \"{}\" into the "
      "language with code \"{}\", for a dub that speaks each cue in the cue's time. The user "
      "sends JSON: \"cues\", each with an \"id\", its \"text\" and \"max_chars\", the most "
      "characters its translation should have to be spoken in time; \"before\" and \"after\" "
      "are the cues around them, for context only: do not translate those. Answer with a JSON "
      "object {{\"translations\": [{{\"id\": \"<id>\", \"text\": \"<translation>\"}}]}} holding "
      "exactly one translation for every id in \"cues\" and nothing else. Translate the meaning "
      "naturally, keep each translation within its max_chars where you can, and write plain "
      "text without markup.",
      s.from, s.to);
}

// The batch must not be empty, as its first and last passages decide where the context before and
// after is taken from.
std::string batchRequest(const std::vector<Passage>& passages, const std::vector<size_t>& budgets,
                         const std::vector<size_t>& batch) {
  nlohmann::json cues = nlohmann::json::array();
  for (const size_t i : batch) {
    cues.push_back({{"id", passages[i].id}, {"text", passages[i].text}, {"max_chars", budgets[i]}});
  }
  const nlohmann::json request{{"before", contextOf(passages, batch.front(), -1)},
                               {"cues", std::move(cues)},
                               {"after", contextOf(passages, batch.back(), 1)}};
  return request.dump();
}

// The answer's translation of each passage of the batch, by identifier:
// every one exactly once, none empty, no other.
base::Result<std::map<std::string, std::string>> readAnswer(const std::string& content,
                                                            const std::vector<Passage>& passages,
                                                            const std::vector<size_t>& batch) {
  // With exceptions turned off, a text that is not JSON gives a discarded value, which is tested
  // next.
  const auto answer = nlohmann::json::parse(content, nullptr, false);
  if (answer.is_discarded()) return base::fail("the answer is not JSON");
  // An answer that is JSON but no object is treated like one without the list, since only an
  // object can be searched by name.
  const auto list = answer.is_object() ? answer.find("translations") : answer.end();
  if (list == answer.end() || !list->is_array()) {
    return base::fail("the answer has no list \"translations\"");
  }
  std::map<std::string, std::string> asked;
  // Only the names matter here; indexing creates each with an empty value.
  for (const size_t i : batch) asked[passages[i].id];
  std::map<std::string, std::string> given;
  for (const auto& item : *list) {
    const auto id = item.is_object() ? item.find("id") : item.end();
    const auto text = item.is_object() ? item.find("text") : item.end();
    if (id == item.end() || text == item.end() || !id->is_string() || !text->is_string()) {
      return base::fail("a translation of the answer has no string \"id\" and \"text\"");
    }
    const std::string name = id->get<std::string>();
    if (!asked.contains(name))
      return base::fail("the answer translates cue " + name + ", which was not asked for");
    if (given.contains(name)) return base::fail("the answer translates cue " + name + " twice");
    // Joined into one line before the test for emptiness, so that an answer of blanks alone is
    // refused too.
    std::string translation = asOneLine(text->get<std::string>());
    if (translation.empty())
      return base::fail("the answer's translation of cue " + name + " is empty");
    given[name] = std::move(translation);
  }
  // Unasked and repeated names were refused above, so a missing one is all that can still be
  // wrong.
  for (const auto& [name, unused] : asked) {
    if (!given.contains(name)) return base::fail("the answer has no translation of cue " + name);
  }
  return given;
}

std::string batchName(const std::vector<Passage>& passages, const std::vector<size_t>& batch) {
  const std::string& first = passages[batch.front()].id;
  const std::string& last = passages[batch.back()].id;
  return batch.size() == 1 ? "cue " + first : "cues " + first + "-" + last;
}

// Batches run at the same time on the same list of passages. That works because each writes only
// the translations of its own indexes and reads only the texts and identifiers of others, which
// nobody changes.
base::Result<void> translateBatch(const openai::Client& client, std::vector<Passage>& passages,
                                  const std::vector<size_t>& budgets, const ServicePlan& plan,
                                  const std::vector<size_t>& batch, const ServiceSettings& s,
                                  base::InFlightLimit& inFlight) {
  const openai::ChatCompletionNewParams params{
      .Model = s.model,
      .Messages = {{"system", instructions(s)}, {"user", batchRequest(passages, budgets, batch)}},
      .JSONObject = true};
  const std::string name = batchName(passages, batch);
  const auto translations = base::withRetries<std::map<std::string, std::string>>(
      s.retrying, "translation of " + name,
      [&]() -> base::AttemptResult<std::map<std::string, std::string>> {
        const std::string content = TRY(openai::completeChatOnce(client, params, &inFlight));
        auto read = readAnswer(content, passages, batch);
        if (!read) {
          // A malformed or incomplete answer may come out right when asked again, so it counts as
          // a failure worth retrying, and the whole batch is asked for anew.
          return std::unexpected(base::AttemptFailure{
              .error = base::Error{"openai: " + read.error().message}, .retryable = true});
        }
        return std::move(*read);
      });
  if (!translations) return base::wrap("translate " + name, translations.error());
  // Reached only when the whole answer has passed its checks, so no part of a refused answer
  // enters the cache. Files are written batch by batch: if a later batch fails, the next run finds
  // these already done.
  for (const size_t i : batch) {
    passages[i].translation = translations->at(passages[i].id);
    TRY_VOID(base::replaceFile(cachePath(s, plan.keys[i]), passages[i].translation, 0600));
  }
  return {};
}

}  // namespace

base::Result<ServicePlan> planRequests(std::vector<Passage>& passages,
                                       const std::vector<size_t>& budgets,
                                       const ServiceSettings& settings) {
  ServicePlan plan;
  plan.keys.resize(passages.size());
  std::vector<size_t> run;
  // Cuts the collected run at the batch size: 45 passages at 20 a batch give batches of 20, 20 and
  // 5. The batch size must be above zero, or the loop would not advance.
  const auto endRun = [&] {
    for (size_t at = 0; at < run.size(); at += settings.batch) {
      plan.batches.emplace_back(
          run.begin() + static_cast<std::ptrdiff_t>(at),
          run.begin() + static_cast<std::ptrdiff_t>(std::min(run.size(), at + settings.batch)));
    }
    run.clear();
  };
  for (size_t i = 0; i < passages.size(); i++) {
    // A passage without text gets no key and does not end the run, so passages on either side of
    // it can share a batch.
    if (passages[i].text.empty()) continue;
    plan.keys[i] = cacheKey(passages, i, budgets[i], settings);
    const std::string path = cachePath(settings, plan.keys[i]);
    if (base::pathKind(path) == base::PathKind::Regular) {
      passages[i].translation = TRY(base::readBoundedFile(path, base::kMaxSettingsFileSize));
      // An empty file counts as not cached; the passage is asked for again and the file replaced.
      if (!passages[i].translation.empty()) {
        plan.cached++;
        // A cached passage ends the run. If the batch went on past it, its text would be in
        // neither the cues nor the context, leaving a gap in what the service reads.
        endRun();
        continue;
      }
    }
    run.push_back(i);
  }
  // The last run has no cached passage after it to end it.
  endRun();
  return plan;
}

base::Result<void> translateWithService(const openai::Client& client,
                                        std::vector<Passage>& passages,
                                        const std::vector<size_t>& budgets, const ServicePlan& plan,
                                        const ServiceSettings& settings,
                                        const std::function<void(size_t)>& done) {
  // One limit shared by all batches, so that it holds for the requests of the run as a whole.
  base::InFlightLimit inFlight(settings.jobs);
  std::ostringstream unused;
  // Starts from the cached passages, so that the count can reach the total: with 10 cached and
  // batches of 20 and 5, done is told 30, then 35.
  size_t translated = plan.cached;
  return base::runOrdered(
      plan.batches.size(), settings.jobs,
      [&](size_t b, std::ostream&) {
        return translateBatch(client, passages, budgets, plan, plan.batches[b], settings, inFlight);
      },
      unused,
      [&](size_t shown) {
        // The argument counts batches from 1, so the batch just finished is at one less.
        translated += plan.batches[shown - 1].size();
        done(translated);
      });
}

}  // namespace cuetranslate
