// The long-and-one-letter option parser of the dubbing tool: "--name value",
// "--name=value", "-x value", "-xvalue", "-x=value", combined one-letter
// switches ("-an"), options and positional arguments mixed, "--" ending the
// options, the last value winning. A generated "--help"/"-h" (and
// "--version" for a command that has a version), required options, the
// request for a completion script, and one failure report: "Error: " and the message with the usage
// on the error stream, the message again on the output stream, status 1.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "internal/base/cli/flags.h"
#include "internal/base/core/error.h"

namespace base {

struct LongFlag {
  std::string name;
  char shorthand = 0;  // 0: no one-letter form
  std::string help;
  FlagKind kind = FlagKind::String;
  void* target = nullptr;   // std::string*, int64_t*, double*, Duration* or bool*
  std::string defaultText;  // shown in the help; "" when the default is empty, zero or off
  bool required = false;
  bool given = false;  // set on the command line
};

struct Command {
  std::string name;         // shown in the usage line and in the help flag's text
  std::string description;  // the first line of the help
  std::vector<LongFlag> flags;
  bool help = false;          // the value of the help switch that every command has
  std::string version;        // printed by --version; empty: the command has no such switch
  bool versionAsked = false;  // the value of that switch
};

void addStringFlag(Command& command, std::string name, char shorthand, std::string* target,
                   std::string value, std::string help);
void addIntFlag(Command& command, std::string name, char shorthand, int64_t* target, int64_t value,
                std::string help);
void addFloatFlag(Command& command, std::string name, char shorthand, double* target, double value,
                  std::string help);
void addDurationFlag(Command& command, std::string name, char shorthand, Duration* target,
                     Duration value, std::string help);
void addBoolFlag(Command& command, std::string name, char shorthand, bool* target, bool value,
                 std::string help);
void markRequired(Command& command, const std::string& name);

// "Usage:", the usage line, and one aligned line per option sorted by name.
std::string usageText(const Command& command);

// Parses args (without the program name) into the targets. The result is
// true when help was asked for; the first malformed option is the error.
Result<bool> parseCommandLine(Command& command, const std::vector<std::string>& args);

// Answers a request for a completion script (on out); else parses, then
// answers --help and --version (on out), then checks the required options,
// then calls run; returns the exit status, reporting any failure.
int executeCommand(Command& command, const std::vector<std::string>& args,
                   const std::function<Result<void>()>& run, std::ostream& out, std::ostream& err);

}  // namespace base
