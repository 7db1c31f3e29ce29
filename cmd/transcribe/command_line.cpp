#include "cmd/transcribe/command_line.h"

#include <ostream>
#include <utility>

#include "cmd/transcribe/api_key.h"
#include "cmd/transcribe/run.h"
#include "internal/base/flags.h"

namespace transcribe {

int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& /*out*/, std::ostream& err) {
  Options o;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &o.inFile, "", "audio file");
  base::addString(flags, "output", &o.outFile, "out.srt",
                  "SRT output file (WebVTT when it ends in .vtt)");
  base::addString(flags, "tmp", &o.tmpDir, "", "directory for temp files");
  base::addString(flags, "key-file", &o.keyFile, defaultKeyFile(), "API key file");
  base::addBool(flags, "progress", &o.progress, false, "show progress while transcribing");
  base::addString(flags, "language", &o.language, "", "language of the audio (e.g. 'en')");
  if (const auto parsed = base::parseFlags(flags, args, err); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (o.inFile.empty()) {
    base::printUsage(flags, err);
    return 1;
  }
  return run(std::move(o), err);
}

}  // namespace transcribe
