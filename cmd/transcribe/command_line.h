// transcribe's command line: its options and the usage text.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace transcribe {

// Parses args (after the program name), runs and returns the exit status;
// program is the name the usage text shows. Nothing goes to out: progress
// and failures are written to err.
int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err);

}  // namespace transcribe
