#include "cmd/transcribe/command_line.h"

#include <ostream>
#include <utility>

#include "cmd/transcribe/api_key.h"
#include "cmd/transcribe/run.h"
#include "internal/base/cli/completion.h"
#include "internal/base/cli/flags.h"
#include "internal/base/cli/version.h"

namespace transcribe {

int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, bool errIsTerminal) {
  Options o;
  bool quiet = false, version = false;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &o.inFile, "", "audio file");
  base::addString(flags, "output", &o.outFile, "out.srt",
                  "SRT output file (WebVTT when it ends in .vtt)");
  base::addString(flags, "tmp", &o.tmpDir, "", "directory for temp files");
  base::addString(flags, "key-file", &o.keyFile, defaultKeyFile(), "API key file");
  base::addBool(flags, "progress", &o.progress, false, "show progress while transcribing");
  base::addString(flags, "language", &o.language, "", "language of the audio (e.g. 'en')");
  base::addInt(flags, "jobs", &o.jobs, o.jobs, "number of parts converted and uploaded at once");
  base::addInt(flags, "retries", &o.retries, o.retries,
               "attempts per upload when the service fails in passing (1 for no retry)");
  base::addBool(flags, "quiet", &quiet, false, "show no progress bar");
  base::addBool(flags, "version", &version, false, "print the version and exit");
  if (base::asksForCompletion(args)) {
    return base::printCompletion(flags, "transcribe", args, out, err);
  }
  if (const auto parsed = base::parseFlags(flags, args, err); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (version) {
    out << base::versionText("transcribe") << '\n' << std::flush;
    return out ? 0 : 1;
  }
  for (const auto& [name, value] : {std::pair{"jobs", o.jobs}, std::pair{"retries", o.retries}}) {
    if (value < 1) {
      err << "invalid value \"" << value << "\" for flag -" << name << ": use 1 or more\n";
      base::printUsage(flags, err);
      return 2;
    }
  }
  if (o.inFile.empty()) {
    base::printUsage(flags, err);
    return 1;
  }
  o.progressBar = errIsTerminal && !quiet;
  return run(std::move(o), err);
}

}  // namespace transcribe
