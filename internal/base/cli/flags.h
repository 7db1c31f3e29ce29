// The single-dash option parser shared by transcribe, chopwave, framedeck and
// cuesmith: "-name value", "-name=value", "--name", switches that need "=" for
// an explicit value, parsing that stops at the first non-option or after "--".
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "internal/base/core/duration.h"

namespace base {

enum class FlagKind { String, Int, Float, DurationValue, Bool };

struct Flag {
  std::string name;
  std::string help;
  FlagKind kind;
  void* target;             // std::string*, int64_t*, double*, Duration* or bool*
  std::string defaultText;  // the default's text form, "" when it is the zero value
};

struct FlagSet {
  std::string program;  // the program's name as invoked, for the usage text
  std::vector<Flag> flags;
};

void addString(FlagSet& set, std::string name, std::string* target, std::string value,
               std::string help);
void addInt(FlagSet& set, std::string name, int64_t* target, int64_t value, std::string help);
void addFloat(FlagSet& set, std::string name, double* target, double value, std::string help);
void addDuration(FlagSet& set, std::string name, Duration* target, Duration value,
                 std::string help);
void addBool(FlagSet& set, std::string name, bool* target, bool value, std::string help);

// The option list: one entry per option, sorted by name.
void printDefaults(const FlagSet& set, std::ostream& out);

// "Usage of <program>:" and the option list.
void printUsage(const FlagSet& set, std::ostream& out);

struct FlagParse {
  // Set when the program must end now: 0 after -h/-help, 2 after an error
  // (the message and the usage text have been written to err).
  std::optional<int> exitStatus;
  std::vector<std::string> args;   // the arguments after the options
  std::vector<std::string> given;  // the names of the options the arguments set, in order
};

FlagParse parseFlags(FlagSet& set, const std::vector<std::string>& args, std::ostream& err);

}  // namespace base
