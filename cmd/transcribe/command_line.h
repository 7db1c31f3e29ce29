// transcribe's command line: its options and the usage text.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace transcribe {

// Parses args (after the program name), runs and returns the exit status;
// program is the name the usage text shows. Only -version and the
// completion scripts go to out: progress and failures are written to err,
// and a progress bar as well when errIsTerminal.
int runCommandLine(const std::string& program, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace transcribe
