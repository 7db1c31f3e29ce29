// framedeck's command line: its options, their ranges and the usage text.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace framedeck {

// Parses args (after the program name), runs and returns the exit status:
// 0, 1 on a failure, 2 on an option error; program is the name the usage
// text shows.
int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace framedeck
