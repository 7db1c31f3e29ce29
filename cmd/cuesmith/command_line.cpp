#include "cmd/cuesmith/command_line.h"

#include <ostream>

#include "cmd/cuesmith/convert.h"
#include "internal/base/cli/completion.h"
#include "internal/base/cli/flags.h"
#include "internal/base/cli/version.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"

namespace cuesmith {
namespace {

// Streams the conversion into the output, which appears only when complete
// and holding at least one cue; otherwise an existing output stays as it was.
// The error is the whole message.
base::Result<void> writeVTT(std::string_view transcript, const std::string& input,
                            const std::string& output, const Speakers& speakers) {
  auto file = base::createOutputFile(output);
  if (!file) return base::wrap("Error writing output file", file.error());
  base::Result<void> written;
  const auto cues = convertToVTT(
      transcript,
      [&](std::string_view piece) {
        if (written) written = file->file.write(piece);
      },
      speakers);
  if (!cues) return base::wrap("Error converting " + input, cues.error());
  // An empty result is a mistake in the transcript, not a silent success.
  if (*cues == 0) {
    return base::fail("Error converting " + input +
                      ": no passage found; a passage starts with a time range such as "
                      "00:00:01:00 - 00:00:04:00 (hours, minutes, seconds, frames)");
  }
  if (!written) return base::wrap("Error writing output file", written.error());
  if (auto committed = file->commit(); !committed) {
    return base::wrap("Error writing output file", committed.error());
  }
  return {};
}

}  // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err) {
  std::string input, output;
  Speakers speakers;
  bool version = false;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &input, "", "Path to the input transcript file");
  base::addString(flags, "output", &output, "", "Path to the output VTT file");
  base::addString(flags, "speaker", &speakers.defaultName, speakers.defaultName,
                  "Speaker named in the cues' voice tags (with -speakers, until a passage "
                  "names one)");
  base::addBool(flags, "speakers", &speakers.fromText, false,
                "Take a passage's speaker from its first line, \"Name: text\", where each "
                "word of Name is capitalised; a passage without one keeps the speaker before it");
  base::addBool(flags, "version", &version, false, "print the version and exit");
  if (base::asksForCompletion(args)) {
    return base::printCompletion(flags, "cuesmith", args, out, err);
  }
  if (const auto parsed = base::parseFlags(flags, args, err); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (version) {
    out << base::versionText("cuesmith") << '\n' << std::flush;
    return out ? 0 : 1;
  }
  // A voice tag holds a name on the cue's line: it cannot be blank or break the line.
  speakers.defaultName = std::string(base::trimSpace(speakers.defaultName));
  if (speakers.defaultName.empty() ||
      speakers.defaultName.find_first_of("\r\n") != std::string::npos) {
    err << "invalid value " << base::quote(speakers.defaultName)
        << " for flag -speaker: a speaker's name must not be blank or hold a line break\n";
    base::printUsage(flags, err);
    return 2;
  }
  if (input.empty() || output.empty()) {
    out << "Usage: converter --input=input.txt --output=output.vtt\n" << std::flush;
    base::printDefaults(flags, err);
    return 1;
  }
  const auto content = base::mapFile(input);
  if (!content) {
    out << "Error reading input file: " << content.error().message << '\n';
    return 1;
  }
  if (const auto written = writeVTT(content->bytes, input, output, speakers); !written) {
    out << written.error().message << '\n';
    return 1;
  }
  out << "Successfully converted " << input << " to " << output << '\n';
  return 0;
}

}  // namespace cuesmith
