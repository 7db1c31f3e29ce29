// One table of a program's options, read by both option parsers, by the
// usage texts and by the completion scripts: a new option parses, shows
// and completes as soon as it is declared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/duration.h"

namespace base {

enum class FlagKind { String, Int, Float, DurationValue, Bool };

// How a program writes its options: "-name" (Single), or "--name" and "-x"
// (Long).
enum class DashStyle { Single, Long };

// An option's name and its one-letter form, written "input" or {"vtt", 'v'}.
struct OptionName {
  OptionName(const char* longName) : name(longName) {}
  OptionName(const char* longName, char letter) : name(longName), shorthand(letter) {}
  std::string name;
  char shorthand = 0;  // 0: no one-letter form
};

struct Option {
  std::string name;
  char shorthand = 0;  // 0: no one-letter form
  std::string help;
  FlagKind kind = FlagKind::String;
  void* target = nullptr;   // std::string*, int64_t*, double*, Duration* or bool*
  std::string defaultText;  // shown in the usage; "" when the default is empty, zero or off
  bool required = false;
  bool given = false;  // set on the command line
};

struct OptionTable {
  std::vector<Option> options;
};

// Each sets its target to value, the default.
void addString(OptionTable& table, OptionName name, std::string* target, std::string value,
               std::string help);
void addInt(OptionTable& table, OptionName name, int64_t* target, int64_t value, std::string help);
void addFloat(OptionTable& table, OptionName name, double* target, double value, std::string help);
void addDuration(OptionTable& table, OptionName name, Duration* target, Duration value,
                 std::string help);
void addBool(OptionTable& table, OptionName name, bool* target, bool value, std::string help);
void markRequired(OptionTable& table, std::string_view name);

Option* findOption(OptionTable& table, std::string_view name);
const Option* findOption(const OptionTable& table, std::string_view name);
Option* findShorthand(OptionTable& table, char letter);
const Option* findShorthand(const OptionTable& table, char letter);

// Whether the command line set the option.
bool isGiven(const OptionTable& table, std::string_view name);

// The options in the order the usage texts list them.
std::vector<const Option*> sortedByName(const OptionTable& table);

// " (default <text>)", a text value quoted; "" without a default to show.
std::string defaultNote(const Option& option);

}  // namespace base
