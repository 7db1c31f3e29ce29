// What a console program gets from its platform at start: its arguments in
// UTF-8, standard streams that carry UTF-8 text byte for byte, and how it
// was started.
#pragma once

#include <string>
#include <vector>

namespace base {

// The program's arguments, its name first, as UTF-8: argv as it is on
// POSIX; on Windows the UTF-16 command line, which argv would have lost to
// the console's code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Sets up standard output and error to show UTF-8 and to write the bytes
// given, line ends included (Windows would turn "\n" into "\r\n").
void setUpStandardStreams();

// Whether the program was started by a double click in the desktop shell,
// on a console of its own that closes when it ends, rather than from a
// console: on Windows only.
bool startedByDoubleClick();

}  // namespace base
