/*
 * Binds each option of transcribe to a variable and passes the table, with a check and a run
 * callback, to base::runProgram. The check turns down counts below 1, and the run callback settles
 * the progress bar before starting the transcription. Both callbacks refer to locals of
 * runCommandLine, so they are valid only until it returns.
 */
#include "cmd/transcribe/command_line.h"

#include <string>
#include <utility>

#include "cmd/transcribe/run.h"
#include "internal/openai/api_key.h"

namespace transcribe {
namespace {

base::Result<void> checkCounts(const Options& o) {
  // These names go into the error message, so they must match the option names in the table.
  for (const auto& [name, value] : {std::pair{"jobs", o.jobs}, std::pair{"retries", o.retries}}) {
    if (value < 1) {
      return base::invalidValue(base::DashStyle::Single, name, std::to_string(value),
                                "use 1 or more");
    }
  }
  return {};
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  Options o;
  bool quiet = false;
  base::ProgramSpec spec{.name = "transcribe"};
  base::OptionTable& table = spec.options;
  base::addString(table, "input", &o.inFile, "", "audio file");
  base::addString(table, "output", &o.outFile, "out.srt",
                  "SRT output file (WebVTT when it ends in .vtt)");
  base::addString(table, "tmp", &o.tmpDir, "", "directory for temp files");
  base::addString(table, "key-file", &o.keyFile, openai::defaultKeyFile(), "API key file");
  base::addBool(table, "progress", &o.progress, false, "show progress while transcribing");
  base::addString(table, "language", &o.language, "", "language of the audio (e.g. 'en')");
  // The field's own initial value serves as the default, so the number is set only in Options.
  base::addInt(table, "jobs", &o.jobs, o.jobs, "number of parts converted and uploaded at once");
  base::addInt(table, "retries", &o.retries, o.retries,
               "attempts per upload when the service fails in passing (1 for no retry)");
  base::addBool(table, "quiet", &quiet, false, "show no progress bar");
  base::markRequired(table, "input");
  spec.check = [&] { return checkCounts(o); };
  spec.run = [&] {
    // Read inside the callback, because quiet still holds its default while the table is being
    // built.
    o.progressBar = line.errIsTerminal && !quiet;
    // o is moved from here, so the callback is good for a single call.
    return run(std::move(o), line.err);
  };
  return base::runProgram(spec, line);
}

}  // namespace transcribe
