#include "internal/base/cli/long_flags.h"

#include <algorithm>

#include "internal/base/cli/flag_values.h"
#include "internal/base/core/text.h"

namespace base {
namespace {

// The reasons after "invalid argument %q for %q flag: ".
Result<int64_t> readInt(std::string_view s) {
  int64_t value = 0;
  switch (parseInt(s, value)) {
    case ValueError::None:
      return value;
    case ValueError::Syntax:
      return fail("not an integer");
    case ValueError::Range:
      return fail("out of the range of a 64-bit integer");
  }
  return value;
}

Result<double> readFloat(std::string_view s) {
  double value = 0;
  switch (parseFloat(s, value)) {
    case ValueError::None:
      return value;
    case ValueError::Syntax:
      return fail("not a number");
    case ValueError::Range:
      return fail("out of the range of a 64-bit floating-point number");
  }
  return value;
}

Result<bool> readBool(std::string_view s) {
  bool value = false;
  if (parseBool(s, value) != ValueError::None) return fail("not a boolean (use true or false)");
  return value;
}

Result<void> setValue(Option& flag, std::string_view value) {
  switch (flag.kind) {
    case FlagKind::String:
      *static_cast<std::string*>(flag.target) = value;
      break;
    case FlagKind::Int:
      *static_cast<int64_t*>(flag.target) = TRY(readInt(value));
      break;
    case FlagKind::Float:
      *static_cast<double*>(flag.target) = TRY(readFloat(value));
      break;
    case FlagKind::DurationValue:
      *static_cast<Duration*>(flag.target) = TRY(parseDuration(value));
      break;
    case FlagKind::Bool:
      *static_cast<bool*>(flag.target) = TRY(readBool(value));
      break;
  }
  flag.given = true;
  return {};
}

std::string displayName(const Option& flag) {
  if (flag.shorthand == 0) return "--" + flag.name;
  return std::string("-") + flag.shorthand + ", --" + flag.name;
}

Result<void> applyValue(Option& flag, std::string_view value) {
  if (auto set = setValue(flag, value); !set) {
    return fail("invalid argument " + quote(value) + " for " + quote(displayName(flag)) +
                " flag: " + set.error().message);
  }
  return {};
}

// A single character in single quotes, as messages show one-letter options.
std::string quoteChar(char c) {
  if (c == '\'' || c == '\\') return std::string("'\\") + c + "'";
  if (c >= 0x20 && c < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("'\\x") + kHex[byte >> 4] + kHex[byte & 15] + "'";
}

// "--name", "--name=value" or "--name value"; next is the index of the
// argument after it, advanced when that argument is taken as the value.
Result<void> parseLong(OptionTable& table, const std::string& arg,
                       const std::vector<std::string>& args, size_t& next) {
  const std::string_view body = std::string_view(arg).substr(2);
  if (body.empty() || body[0] == '-' || body[0] == '=') return fail("bad flag syntax: " + arg);
  const size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  Option* flag = findOption(table, name);
  if (flag == nullptr) return fail("unknown flag: --" + std::string(name));
  if (equals != std::string_view::npos) return applyValue(*flag, body.substr(equals + 1));
  if (flag->kind == FlagKind::Bool) return applyValue(*flag, "true");
  if (next < args.size()) return applyValue(*flag, args[next++]);
  return fail("flag needs an argument: " + arg);
}

// A group of one-letter options: switches may be combined ("-an"); an option
// with a value takes the rest of the group ("-vx", "-v=x") or the next argument.
Result<void> parseShortGroup(OptionTable& table, const std::string& arg,
                             const std::vector<std::string>& args, size_t& next) {
  const std::string_view group = std::string_view(arg).substr(1);
  // A long name after one dash ("-voice", as other programs write options)
  // would be read as letters ("-v oice"): it is refused, naming the option.
  if (const std::string_view name = group.substr(0, group.find('='));
      name.size() > 1 && findOption(table, name) != nullptr) {
    return fail("unknown flag: -" + std::string(name) +
                " (long options take two dashes: did you mean --" + std::string(name) + "?)");
  }
  for (size_t i = 0; i < group.size(); i++) {
    const char letter = group[i];
    Option* flag = findShorthand(table, letter);
    if (flag == nullptr) {
      return fail("unknown shorthand flag: " + quoteChar(letter) + " in -" + std::string(group));
    }
    const std::string_view rest = group.substr(i + 1);
    if (rest.size() > 1 && rest[0] == '=') return applyValue(*flag, rest.substr(1));
    if (flag->kind == FlagKind::Bool) {
      TRY_VOID(applyValue(*flag, "true"));
      continue;
    }
    if (!rest.empty()) return applyValue(*flag, rest);
    if (next < args.size()) return applyValue(*flag, args[next++]);
    return fail("flag needs an argument: " + quoteChar(letter) + " in -" + std::string(group));
  }
  return {};
}

}  // namespace

std::string usageText(const std::string& command, const OptionTable& table) {
  const std::vector<const Option*> sorted = sortedByName(table);

  // Two columns: the option with its type word, then the help text, aligned
  // three spaces after the longest first column.
  std::vector<std::string> left;
  size_t width = 0;
  for (const Option* flag : sorted) {
    std::string column = flag->shorthand != 0
                             ? std::string("  -") + flag->shorthand + ", --" + flag->name
                             : "      --" + flag->name;
    if (const std::string_view word = valueWord(flag->kind); !word.empty()) {
      column += ' ';
      column += word;
    }
    width = std::max(width, column.size());
    left.push_back(std::move(column));
  }
  std::string text = "Usage:\n  " + command + " [flags]\n\nFlags:\n";
  for (size_t i = 0; i < sorted.size(); i++) {
    text += left[i];
    text.append(width - left[i].size() + 3, ' ');
    text += sorted[i]->help + defaultNote(*sorted[i]) + "\n";
  }
  return text;
}

Result<void> parseCommandLine(OptionTable& table, const std::vector<std::string>& args) {
  for (size_t next = 0; next < args.size();) {
    const std::string& arg = args[next++];
    if (arg.size() < 2 || arg[0] != '-') continue;  // positional arguments are ignored
    if (arg == "--") break;
    if (arg[1] == '-') {
      TRY_VOID(parseLong(table, arg, args, next));
    } else {
      TRY_VOID(parseShortGroup(table, arg, args, next));
    }
  }
  return {};
}

}  // namespace base
