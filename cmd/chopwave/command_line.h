// The splitter's command line: its options, the length checks, and the
// listing of the parts on standard output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace chopwave {

// Parses args (after the program name), splits the input and returns the
// exit status; program is the name the usage text shows.
int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace chopwave
