// The kit's programs and the options their help lists.
#pragma once

#include <set>
#include <string>

#include "tests/support/run_tool.h"

namespace kit::testing {

inline const char* const kPrograms[] = {"dubcast",   "transcribe",   "chopwave",    "cuesmith",
                                        "framedeck", "cuetranslate", "dubcatalogue"};

// Whether the programs under test include program: the Windows zip has no
// dubcatalogue, the Linux image's catalogue job.
inline bool amongThePrograms(const std::string& program) {
  return program != "dubcatalogue" || windowsBinDir().empty();
}

// Whether the program writes its options "--name" (and prints its help on
// standard output) rather than "-name".
inline bool takesLongOptions(const std::string& program) {
  return program.starts_with("dub") || program == "cuetranslate";
}

// The option names that program's help lists: on each line that starts
// with spaces and a dash, the words that start with a dash ("-v," and
// "--vtt").
std::set<std::string> helpOptions(const std::string& program);

}  // namespace kit::testing
