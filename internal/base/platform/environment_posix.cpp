/*
 * Reads single variables and builds the reduced environment for child processes by passing each
 * entry's name through nameAllowed with the list below. A variable that is not listed is left out,
 * so a program that needs another one requires a new entry there.
 */
#include <cstdlib>

#include "internal/base/platform/environment.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace base {

namespace {

// What ffmpeg, ffprobe and the libraries they load read: the search paths,
// the user's folders, the locale and time zone, the terminal.
constexpr std::string_view kChildVariables[] = {"PATH",
                                                "LD_LIBRARY_PATH",
                                                "HOME",
                                                "USER",
                                                "LOGNAME",
                                                "TMPDIR",
                                                "LANG",
                                                "LANGUAGE",
                                                "LC_*",
                                                "TZ",
                                                "TERM",
                                                "XDG_RUNTIME_DIR",
                                                "FONTCONFIG_FILE",
                                                "FONTCONFIG_PATH"};

}  // namespace

std::string environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // An unset variable and one set to nothing look the same to the caller.
  return value != nullptr ? value : "";
}

std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; entry++) {
    const std::string_view variable = *entry;
    // For "LC_ALL=C" the name tested is "LC_ALL", which "LC_*" allows. An entry without "=" is
    // tested whole.
    if (nameAllowed(variable.substr(0, variable.find('=')), kChildVariables)) {
      env.emplace_back(variable);
    }
  }
  return env;
}

}  // namespace base
