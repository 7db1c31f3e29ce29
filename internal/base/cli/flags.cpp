/*
 * Reads single-dash options from the front of an argument list into the variables an OptionTable
 * points at, and prints the usage text. parseFlags splits each option into name and value, looks
 * the name up and hands the value to setValue, which converts it by the option's kind. The first
 * error ends parsing with status 2 and the usage text, but targets set before it keep their new
 * values. Otherwise whatever follows the options is returned in args.
 */
#include "internal/base/cli/flags.h"

#include <algorithm>
#include <ostream>

#include "internal/base/cli/flag_values.h"
#include "internal/base/core/text.h"

namespace base {
namespace {

// The casts are valid only while kind matches the type behind target; the add functions of the
// option table set the two together.
ValueError setValue(const Option& flag, std::string_view value) {
  switch (flag.kind) {
    case FlagKind::String:
      *static_cast<std::string*>(flag.target) = value;
      return ValueError::None;
    case FlagKind::Int:
      return parseInt(value, *static_cast<int64_t*>(flag.target));
    case FlagKind::Float:
      return parseFloat(value, *static_cast<double*>(flag.target));
    case FlagKind::DurationValue: {
      auto d = parseDuration(value);
      if (!d) return ValueError::Syntax;
      *static_cast<Duration*>(flag.target) = *d;
      return ValueError::None;
    }
    case FlagKind::Bool:
      return parseBool(value, *static_cast<bool*>(flag.target));
  }
  return ValueError::Syntax;
}

const char* causeText(ValueError e) {
  return e == ValueError::Range ? "value out of range" : "parse error";
}

}  // namespace

void printDefaults(const OptionTable& table, std::ostream& out) {
  for (const Option* option : sortedByName(table)) {
    out << "  -" << option->name;
    if (option->kind != FlagKind::Bool) out << ' ' << valueWord(option->kind);
    out << "\n    \t" << option->help << defaultNote(*option) << '\n';
  }
}

void printUsage(const std::string& program, const OptionTable& table, std::ostream& out) {
  out << "Usage of " << program << ":\n";
  printDefaults(table, out);
}

FlagParse parseFlags(const std::string& program, OptionTable& table,
                     const std::vector<std::string>& args, std::ostream& err) {
  FlagParse result;
  auto failWith = [&](const std::string& line) {
    err << line << '\n';
    printUsage(program, table, err);
    result.exitStatus = 2;
    return result;
  };
  size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
    // A lone "-" counts as a non-option and stays in the returned arguments.
    if (arg.size() < 2 || arg[0] != '-') break;
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the options
        i++;
        break;
      }
    }
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=')
      return failWith("bad flag syntax: " + arg);
    // Step past the option now: args[i] is then its possible value, and i is the first leftover
    // when the loop ends.
    i++;
    std::optional<std::string> value;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    Option* flag = findOption(table, name);
    if (flag == nullptr) {
      // Reached only when the table declares no option of that name, so a program's own "help" or
      // "h" takes precedence.
      if (name == "help" || name == "h") {
        printUsage(program, table, err);
        result.exitStatus = 0;
        return result;
      }
      return failWith("flag provided but not defined: -" + name);
    }
    if (flag->kind == FlagKind::Bool) {
      // A switch never takes the next argument. A bare one reads "true", which parses, so after an
      // error value is set and can be dereferenced.
      const ValueError e = setValue(*flag, value.value_or("true"));
      if (e != ValueError::None) {
        return failWith("invalid boolean value " + quote(*value) + " for -" + name + ": " +
                        causeText(e));
      }
      flag->given = true;
      continue;
    }
    if (!value) {
      if (i >= args.size()) return failWith("flag needs an argument: -" + name);
      value = args[i++];
    }
    if (const ValueError e = setValue(*flag, *value); e != ValueError::None) {
      return failWith("invalid value " + quote(*value) + " for flag -" + name + ": " +
                      causeText(e));
    }
    flag->given = true;
  }
  result.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

}  // namespace base
