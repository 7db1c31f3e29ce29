/*
 * Runs a program for its help and picks the option names out of the text, as the reference for
 * other tests.
 */
#include "tests/kit/help_options.h"

#include <algorithm>

#include "tests/support/run_tool.h"

namespace kit::testing {

std::set<std::string> helpOptions(const std::string& program) {
  const bool longOptions = takesLongOptions(program);
  const ToolRun run = runTool(program, {longOptions ? "--help" : "-help"});
  const std::string& help = longOptions ? run.out : run.err;
  std::set<std::string> names;
  for (size_t from = 0; from < help.size();) {
    const size_t end = std::min(help.find('\n', from), help.size());
    const std::string line = help.substr(from, end - from);
    from = end + 1;
    if (!line.starts_with("  ")) continue;
    // Stops at the first word without a dash, so "  -v, --vtt string" yields "-v" and "--vtt", and
    // dashes later in a description are not taken for options.
    for (size_t at = line.find_first_not_of(' '); at < line.size() && line[at] == '-';
         at = line.find_first_not_of(' ', at)) {
      const size_t wordEnd = std::min(line.find(' ', at), line.size());
      std::string word = line.substr(at, wordEnd - at);
      if (word.ends_with(',')) word.pop_back();
      names.insert(word);
      at = wordEnd;
    }
  }
  return names;
}

}  // namespace kit::testing
