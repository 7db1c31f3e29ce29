// The command line of the dubbing tool: its options, their defaults, their
// parse into the configuration and its checks, and the failure report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dubcast {

// Parses args (without the program name), runs, and returns the exit status.
// When errIsTerminal, a progress bar over the clips is drawn on err.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);

}  // namespace dubcast
