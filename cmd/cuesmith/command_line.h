// The command line of cuesmith: its options, the usage texts and the
// messages of a run, all of which go to standard output except the option
// list.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cuesmith {

// Parses args (after the program name), converts the transcript and returns
// the exit status; program is the name the usage text shows.
int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err);

}  // namespace cuesmith
