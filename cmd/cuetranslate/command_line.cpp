/*
 * Turns the command line into an Options and runs the translation with it. declareOptions ties the
 * options to the fields, base::runProgram takes the resulting spec, and the spec's run function
 * lists the pairs or checks the values and translates. The checks come after parsing, because some
 * depend on whether an option was given at all and not just on its value.
 */
#include "cmd/cuetranslate/command_line.h"

#include "cmd/cuetranslate/options.h"
#include "cmd/cuetranslate/run.h"
#include "internal/base/core/text.h"
#include "internal/openai/api_key.h"

namespace cuetranslate {
namespace {

// The table keeps the addresses of the fields, so o must outlive it. Passing a field's own value
// as the default, as for engine or jobs, leaves that default defined in Options alone.
base::OptionTable declareOptions(Options& o) {
  base::OptionTable options;
  base::addString(options, {"input", 'i'}, &o.input, "", "WebVTT or SRT file to translate");
  base::addString(options, {"output", 'o'}, &o.output, "",
                  "Translated subtitles; .vtt or .srt chooses the format");
  base::addString(options, "from", &o.from, "", "Language of the input, e.g. en");
  base::addString(options, "to", &o.to, "", "Language to translate into, e.g. es");
  base::addString(options, "engine", &o.engine, o.engine,
                  "apertium (offline, no key) or openai (a chat-completions service at "
                  "OPENAI_BASE_URL)");
  base::addString(options, "model", &o.model, o.model, "Model of the openai engine");
  base::addString(options, {"key-file", 'k'}, &o.keyFile, openai::defaultKeyFile(),
                  "File containing the API key of the openai engine (env: OPENAI_API_KEY)");
  base::addString(options, "cache-dir", &o.cacheFolder, defaultCacheFolder(),
                  "Folder that keeps the openai engine's translations, so that a rerun asks "
                  "only for what changed");
  base::addInt(options, "jobs", &o.jobs, o.jobs, "Requests to the service at once");
  base::addInt(options, "batch", &o.batch, o.batch, "Cues per request to the service");
  base::addInt(options, "retries", &o.retries, o.retries,
               "Attempts per request to the service when it fails in passing or answers "
               "badly (1 for no retry)");
  base::addFloat(options, "chars-per-second", &o.charactersPerSecond, 0,
                 "Speaking rate that sets each cue's length budget (0: the target language's "
                 "own, e.g. 17 for es)");
  base::addFloat(options, "max-over", &o.maxOver, 0,
                 "Fail, writing nothing, when a cue is more than this percentage over its length "
                 "budget");
  base::addBool(options, {"dry-run", 'n'}, &o.dryRun, false,
                "Show the cues and their budgets without translating or writing anything");
  base::addBool(options, {"quiet", 'q'}, &o.quiet, false,
                "Print only warnings, errors and the closing summary line");
  base::addBool(options, "list-pairs", &o.listPairs, false,
                "List the installed Apertium language pairs and exit");
  return options;
}

base::Result<void> checkOptions(const base::OptionTable& table, const Options& o) {
  // The first missing name in this order is the one reported.
  for (const char* name : {"input", "output", "from", "to"}) {
    if (!base::isGiven(table, name)) return base::fail(std::string("--") + name + " is required");
  }
  if (o.engine != "apertium" && o.engine != "openai") {
    return base::invalidValue(base::DashStyle::Long, "engine", base::quote(o.engine),
                              "use apertium or openai");
  }
  // The first pair is spelled out because the element type of the list is deduced from it; the
  // bare braces after it could not supply one.
  for (const auto& [name, value] :
       {std::pair{"jobs", o.jobs}, {"batch", o.batch}, {"retries", o.retries}}) {
    if (value < 1) {
      return base::invalidValue(base::DashStyle::Long, name, std::to_string(value),
                                "use 1 or more");
    }
  }
  if (o.charactersPerSecond < 0) {
    return base::invalidValue(base::DashStyle::Long, "chars-per-second",
                              base::floatText(o.charactersPerSecond), "use 0 or more");
  }
  // With negative values refused here, -1 stays free to mean that the option was not given.
  if (base::isGiven(table, "max-over") && o.maxOver < 0) {
    return base::invalidValue(base::DashStyle::Long, "max-over", base::floatText(o.maxOver),
                              "use 0 or more");
  }
  return {};
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  Options o;
  base::ProgramSpec spec{.name = "cuetranslate",
                         .style = base::DashStyle::Long,
                         .description = "Translate WebVTT or SRT subtitles, keeping their timing",
                         .options = declareOptions(o)};
  // The function refers to o and spec, which both live until base::runProgram has returned.
  spec.run = [&]() -> base::Result<int> {
    // Comes before the checks: otherwise --list-pairs would demand an input, an output and two
    // languages.
    if (o.listPairs) {
      TRY_VOID(listPairs(line.out));
      return 0;
    }
    TRY_VOID(checkOptions(spec.options, o));
    // The default of 0 is also a real limit, under which any excess fails. Only the table can tell
    // the two apart, so a missing option becomes -1, after the checks that would refuse it.
    if (!base::isGiven(spec.options, "max-over")) o.maxOver = -1;
    // The last argument is null when errors do not go to a terminal or --quiet is set.
    TRY_VOID(run(o, line.out, line.err, line.errIsTerminal && !o.quiet ? &line.err : nullptr));
    return 0;
  };
  return base::runProgram(spec, line);
}

}  // namespace cuetranslate
