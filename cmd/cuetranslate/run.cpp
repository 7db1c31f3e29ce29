/*
 * Carries a run from the input file to the output file. run() parses the cues, splits them into
 * passages, gives each passage a length budget and hands both to one of two engines, which fill in
 * the passages' translations. Only then are the budgets checked, the translations put into the
 * cues and the file written, so a failure before that leaves the output untouched. Passages and
 * budgets are parallel lists, matched by index throughout. A dry run goes through the engine's
 * preparation, shows the plan and stops there.
 */
#include "cmd/cuetranslate/run.h"

#include <fmt/format.h>

#include <algorithm>

#include "cmd/cuetranslate/apertium.h"
#include "cmd/cuetranslate/budget.h"
#include "cmd/cuetranslate/cue_file.h"
#include "cmd/cuetranslate/languages.h"
#include "cmd/cuetranslate/service.h"
#include "cmd/cuetranslate/spoken_text.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/cli/report.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/base/platform/private_dir.h"
#include "internal/openai/api_key.h"

namespace cuetranslate {
namespace {

// The default folder lies where every user may write, so it is kept
// private: a translation another user put there would end up in the output.
base::Result<void> prepareCacheFolder(const std::string& folder) {
  // A folder the user chose is only created if need be; the check for privacy is for the default
  // one alone.
  if (folder != defaultCacheFolder()) return base::makeDirs(folder);
  // The variable holds the result of making the folder private, so its negation is the failed
  // case.
  if (auto unsafe = base::makePrivateDir(folder); !unsafe) {
    return base::fail(fmt::format(
        "refusing to use the cache folder: {}; make it a folder of your own that only you can "
        "write (chmod 700 {}), or choose another with --cache-dir",
        unsafe.error().message, folder));
  }
  return {};
}

// Counts passages, not cues: a cue with two speakers counts twice. The progress bar needs this
// number as its total, because the service engine reports its progress in passages.
size_t spokenCount(const std::vector<Passage>& passages) {
  return static_cast<size_t>(
      std::ranges::count_if(passages, [](const Passage& p) { return !p.text.empty(); }));
}

// The cues with something to translate (a cue's passages come together).
size_t spokenCues(const std::vector<Passage>& passages) {
  // Comparing with the last passage that had text is enough, as passages are in cue order:
  // identifiers 2, 2.2 and 3 give a count of 2.
  size_t count = 0;
  const Passage* last = nullptr;
  for (const Passage& p : passages) {
    if (p.text.empty()) continue;
    if (last == nullptr || last->cue != p.cue) count++;
    last = &p;
  }
  return count;
}

// Lists every passage with text, including those whose translation the cache already holds.
void showPlan(base::Report& report, const std::vector<Passage>& passages,
              const std::vector<size_t>& budgets) {
  for (size_t i = 0; i < passages.size(); i++) {
    if (passages[i].text.empty()) continue;
    report.result(fmt::format("cue {} (at most {} characters): {}\n", passages[i].id, budgets[i],
                              passages[i].text));
  }
}

// A dry run also looks for Apertium and the language pair first, so it fails on a missing one just
// as a real run would.
base::Result<void> translateOffline(const Options& o, std::vector<Passage>& passages,
                                    const std::vector<size_t>& budgets, base::Report& report) {
  const std::string apertium = TRY(findApertium());
  const std::vector<std::string> pairs = TRY(installedPairs(apertium));
  const std::string mode = TRY(pairFor(pairs, o.from, o.to));
  if (o.dryRun) {
    showPlan(report, passages, budgets);
    report.result(fmt::format("Dry run: {} cues would be translated offline by Apertium ({}).\n",
                              spokenCues(passages), mode));
    return {};
  }
  report.note("Translating {} cues from {} to {} with Apertium ({})", spokenCues(passages), o.from,
              o.to, mode);
  report.flush();
  return translateWithApertium(apertium, mode, passages);
}

// Planning comes before the dry run's exit, because the counts it reports are known only once the
// cache has been looked through. A dry run therefore prepares the cache folder as well.
base::Result<void> translateByService(const Options& o, std::vector<Passage>& passages,
                                      const std::vector<size_t>& budgets, base::Report& report,
                                      base::ProgressBar& bar, std::ostream& err) {
  // The same settings go to planning and to translating; both derive the cache files' paths from
  // them.
  const ServiceSettings settings{
      .model = o.model,
      .from = o.from,
      .to = o.to,
      .batch = static_cast<size_t>(o.batch),
      .jobs = static_cast<int>(o.jobs),
      .retrying = {{.attempts = static_cast<int>(o.retries)}, base::reportLinesTo(err)},
      .cacheFolder = o.cacheFolder};
  // Must come before planning, which takes whatever text it finds in this folder as a finished
  // translation.
  TRY_VOID(prepareCacheFolder(o.cacheFolder));
  const ServicePlan plan = TRY(planRequests(passages, budgets, settings));
  size_t asked = 0;
  for (const auto& batch : plan.batches) asked += batch.size();
  if (o.dryRun) {
    showPlan(report, passages, budgets);
    report.result(
        fmt::format("Dry run: {} cues from the cache; {} would be sent to {} in {} requests.\n",
                    plan.cached, asked, o.model, plan.batches.size()));
    return {};
  }
  report.note("Translating {} cues from {} to {} with {}: {} from the cache, {} in {} requests",
              spokenCues(passages), o.from, o.to, o.model, plan.cached, asked, plan.batches.size());
  report.flush();
  // With everything in the cache there is nothing to ask, and the run succeeds without an API key.
  if (plan.batches.empty()) return {};
  // The key is loaded as late as possible, so that dry runs and fully cached runs do not need one.
  const std::string key = TRY([&]() -> base::Result<std::string> {
    auto loaded = openai::loadAPIKey(o.keyFile);
    if (!loaded) {
      return base::fail(fmt::format(
          "failed to read API key: {}; the key is looked for in OPENAI_API_KEY, then in the key "
          "file {} (--key-file)",
          loaded.error().message, o.keyFile));
    }
    return loaded;
  }());
  // The number passed on already includes the cached passages, so the bar is set to it, not
  // advanced by it.
  return translateWithService(
      openai::NewClient(key), passages, budgets, plan, settings,
      [&](size_t n) { base::updateProgress(bar, static_cast<int64_t>(n)); });
}

}  // namespace

std::string defaultCacheFolder() { return base::userTempFolder("cuetranslate-cache"); }

base::Result<void> listPairs(std::ostream& out) {
  const std::string apertium = TRY(findApertium());
  for (const std::string& pair : TRY(installedPairs(apertium))) out << pair << '\n';
  return {};
}

base::Result<void> run(const Options& o, std::ostream& out, std::ostream& err,
                       std::ostream* progress) {
  const SubtitleFormat outputFormat = TRY(formatOfPath(o.output));
  // Checked before anything is read or translated, since writing the output would replace the
  // input.
  if (base::isSameFile(o.input, o.output)) {
    return base::fail(o.output + " is the input file; choose another --output");
  }
  const std::string content = TRY(base::readFile(o.input));
  CueFile file = TRY([&]() -> base::Result<CueFile> {
    auto parsed = parseCueFile(content);
    if (!parsed) return base::wrap("read " + o.input, parsed.error());
    return parsed;
  }());
  // These pointers lead into file, so what putTranslations changes through them is what
  // writeCueFile writes. The list of blocks must not be altered while they are in use.
  std::vector<CueBlock*> cues = cuesOf(file);
  if (cues.empty()) return base::fail("no cues in " + o.input);
  const std::vector<const CueBlock*> readCues(cues.begin(), cues.end());
  std::vector<Passage> passages = passagesOf(readCues, file.format == SubtitleFormat::WebVTT);
  // A rate given on the command line wins; otherwise the target language's own applies, such as 17
  // for "es", or 15 for a language not in the table.
  const double rate = o.charactersPerSecond > 0 ? o.charactersPerSecond : charactersPerSecond(o.to);
  const std::vector<size_t> budgets = passageBudgets(readCues, passages, rate);

  base::Report report(out, o.quiet ? base::Verbosity::Quiet : base::Verbosity::Progress);
  // Apertium translates the file in one go; the service batch by batch.
  const bool showsProgress = !o.dryRun && o.engine == "openai";
  base::ProgressBar bar = base::startProgress(showsProgress ? progress : nullptr, "cues",
                                              static_cast<int64_t>(spokenCount(passages)));
  // The result is kept and not unwrapped at once, so that the bar is cleared after a failure too,
  // before the error is passed on.
  auto translated = o.engine == "openai"
                        ? translateByService(o, passages, budgets, report, bar, err)
                        : translateOffline(o, passages, budgets, report);
  base::clearProgress(bar);
  TRY_VOID(translated);
  // Passages may still lack translations after a dry run, so there is nothing to measure or write.
  if (o.dryRun) return {};

  const std::vector<OverBudget> over = overBudget(passages, budgets);
  report.result(budgetSummary(over, cues.size()) + "\n");
  // Without a limit, cues over budget are only reported. With one, a cue must exceed it to fail
  // the run: at a limit of 10, a cue exactly 10% over passes. This stands before the writing so
  // that a failed run writes no output; translations from the service stay in the cache for the
  // next try.
  if (o.maxOver >= 0) {
    for (const OverBudget& cue : over) {
      if (cue.percentOver() > o.maxOver) {
        return base::fail(fmt::format(
            "cue {} is {:.0f}% over its length budget, more than --max-over {}; nothing written",
            cue.id, cue.percentOver(), base::floatText(o.maxOver)));
      }
    }
  }
  // Escaping depends on the output's format, while decoding above depended on the input's; mixing
  // them up would leave references in SRT text or bare special characters in WebVTT.
  putTranslations(cues, passages, outputFormat == SubtitleFormat::WebVTT);
  TRY_VOID(base::writeOutputFile(o.output, writeCueFile(file, outputFormat)));
  report.note("Wrote {}", o.output);
  return {};
}

}  // namespace cuetranslate
