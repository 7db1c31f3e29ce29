#include "cmd/cuesmith/command_line.h"

#include <ostream>
#include <vector>

#include "cmd/cuesmith/convert.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"

namespace cuesmith {
namespace {

// Reads large enough that their calls cost nothing, small enough that
// memory stays flat.
constexpr size_t kBlockBytes = size_t{1} << 20;

// Streams the transcript through the conversion into the output, a block
// at a time, which appears only when complete and holding at least one cue;
// otherwise an existing output stays as it was. The error is the whole
// message.
base::Result<void> writeVTT(base::File& transcript, const std::string& input,
                            const std::string& output, const Speakers& speakers) {
  auto file = base::createOutputFile(output);
  if (!file) return base::wrap("Error writing output file", file.error());
  base::Result<void> written;
  VttConverter converter(
      [&](std::string_view piece) {
        if (written) written = file->file.write(piece);
      },
      speakers);
  std::vector<char> block(kBlockBytes);
  for (;;) {
    const auto got = transcript.read(block.data(), block.size());
    if (!got) return base::wrap("Error reading input file", got.error());
    if (*got == 0) break;
    if (auto fed = converter.feed({block.data(), *got}); !fed) {
      return base::wrap("Error converting " + input, fed.error());
    }
  }
  const auto cues = converter.finish();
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

// A voice tag holds a name on the cue's line: it cannot be blank or break the line.
base::Result<void> checkSpeaker(std::string& name) {
  name = std::string(base::trimSpace(name));
  if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
    return base::invalidValue(base::DashStyle::Single, "speaker", name,
                              "a speaker's name must not be blank or hold a line break");
  }
  return {};
}

// Converts the input into the output; every message goes to out.
int convert(const std::string& input, const std::string& output, const Speakers& speakers,
            std::ostream& out) {
  auto transcript = base::openFile(input, base::OpenMode::Read);
  if (!transcript) {
    out << "Error reading input file: " << transcript.error().message << '\n';
    return 1;
  }
  if (const auto written = writeVTT(*transcript, input, output, speakers); !written) {
    out << written.error().message << '\n';
    return 1;
  }
  out << "Successfully converted " << input << " to " << output << '\n';
  return 0;
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  std::string input, output;
  Speakers speakers;
  base::ProgramSpec spec{.name = "cuesmith",
                         .missingUsage = "Usage: converter --input=input.txt --output=output.vtt"};
  base::addString(spec.options, "input", &input, "", "Path to the input transcript file");
  base::addString(spec.options, "output", &output, "", "Path to the output VTT file");
  base::addString(spec.options, "speaker", &speakers.defaultName, speakers.defaultName,
                  "Speaker named in the cues' voice tags (with -speakers, until a passage "
                  "names one)");
  base::addBool(spec.options, "speakers", &speakers.fromText, false,
                "Take a passage's speaker from its first line, \"Name: text\", where each "
                "word of Name is capitalised; a passage without one keeps the speaker before it");
  base::markRequired(spec.options, "input");
  base::markRequired(spec.options, "output");
  spec.check = [&] { return checkSpeaker(speakers.defaultName); };
  spec.run = [&] { return convert(input, output, speakers, line.out); };
  return base::runProgram(spec, line);
}

}  // namespace cuesmith
