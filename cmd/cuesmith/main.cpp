// cuesmith: converts a timecoded transcript into a WebVTT file.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/cuesmith/convert.h"
#include "internal/base/files.h"
#include "internal/base/flags.h"

namespace {

// Streams the conversion into the output, which appears only when complete.
base::Result<void> writeVTT(std::string_view transcript, const std::string& output) {
  base::PendingFile file = TRY(base::createOutputFile(output));
  base::Result<void> written;
  cuesmith::convertToVTT(transcript, [&](std::string_view piece) {
    if (written) written = base::writeAll(file.fd, piece, output);
  });
  TRY_VOID(written);
  return file.commit();
}

int run(const std::vector<std::string>& args, const std::string& program) {
  std::string input, output;
  base::FlagSet flags{program, {}};
  base::addString(flags, "input", &input, "", "Path to the input transcript file");
  base::addString(flags, "output", &output, "", "Path to the output VTT file");
  if (const auto parsed = base::parseFlags(flags, args, std::cerr); parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  if (input.empty() || output.empty()) {
    std::cout << "Usage: converter --input=input.txt --output=output.vtt\n" << std::flush;
    base::printDefaults(flags, std::cerr);
    return 1;
  }
  const auto content = base::mapFile(input);
  if (!content) {
    std::cout << "Error reading input file: " << content.error().message << '\n';
    return 1;
  }
  if (const auto written = writeVTT(content->bytes, output); !written) {
    std::cout << "Error writing output file: " << written.error().message << '\n';
    return 1;
  }
  std::cout << "Successfully converted " << input << " to " << output << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
