#include "internal/base/cli/long_flags.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "internal/base/cli/completion.h"
#include "internal/base/cli/flag_values.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/console.h"

namespace base {
namespace {

void add(Command& command, std::string name, char shorthand, FlagKind kind, void* target,
         std::string defaultText, std::string help) {
  command.flags.push_back(
      LongFlag{std::move(name), shorthand, std::move(help), kind, target, std::move(defaultText)});
}

// A switch of the command's own: pointed at the command's field again
// before each use, as the command may have been moved.
void ensureSwitch(Command& command, const std::string& name, char shorthand, bool* target,
                  const std::string& help) {
  for (LongFlag& flag : command.flags) {
    if (flag.name == name) {
      flag.target = target;
      return;
    }
  }
  add(command, name, shorthand, FlagKind::Bool, target, "", help);
}

// Every command has the help switch, and one with a version --version.
void ensureBuiltInFlags(Command& command) {
  ensureSwitch(command, "help", 'h', &command.help, "help for " + command.name);
  if (!command.version.empty()) {
    ensureSwitch(command, "version", 0, &command.versionAsked, "version for " + command.name);
  }
}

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

Result<void> setValue(LongFlag& flag, std::string_view value) {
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

std::string displayName(const LongFlag& flag) {
  if (flag.shorthand == 0) return "--" + flag.name;
  return std::string("-") + flag.shorthand + ", --" + flag.name;
}

Result<void> applyValue(LongFlag& flag, std::string_view value) {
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

LongFlag* findLong(Command& command, std::string_view name) {
  for (LongFlag& flag : command.flags) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

LongFlag* findShort(Command& command, char letter) {
  for (LongFlag& flag : command.flags) {
    if (flag.shorthand == letter) return &flag;
  }
  return nullptr;
}

// "--name", "--name=value" or "--name value"; next is the index of the
// argument after it, advanced when that argument is taken as the value.
Result<void> parseLong(Command& command, const std::string& arg,
                       const std::vector<std::string>& args, size_t& next) {
  const std::string_view body = std::string_view(arg).substr(2);
  if (body.empty() || body[0] == '-' || body[0] == '=') return fail("bad flag syntax: " + arg);
  const size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  LongFlag* flag = findLong(command, name);
  if (flag == nullptr) return fail("unknown flag: --" + std::string(name));
  if (equals != std::string_view::npos) return applyValue(*flag, body.substr(equals + 1));
  if (flag->kind == FlagKind::Bool) return applyValue(*flag, "true");
  if (next < args.size()) return applyValue(*flag, args[next++]);
  return fail("flag needs an argument: " + arg);
}

// A group of one-letter options: switches may be combined ("-an"); an option
// with a value takes the rest of the group ("-vx", "-v=x") or the next argument.
Result<void> parseShortGroup(Command& command, const std::string& arg,
                             const std::vector<std::string>& args, size_t& next) {
  const std::string_view group = std::string_view(arg).substr(1);
  // A long name after one dash ("-voice", as other programs write options)
  // would be read as letters ("-v oice"): it is refused, naming the option.
  if (const std::string_view name = group.substr(0, group.find('='));
      name.size() > 1 && findLong(command, name) != nullptr) {
    return fail("unknown flag: -" + std::string(name) +
                " (long options take two dashes: did you mean --" + std::string(name) + "?)");
  }
  for (size_t i = 0; i < group.size(); i++) {
    const char letter = group[i];
    LongFlag* flag = findShort(command, letter);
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

std::vector<const LongFlag*> sortedByName(const Command& command) {
  std::vector<const LongFlag*> sorted;
  for (const LongFlag& flag : command.flags) sorted.push_back(&flag);
  std::ranges::sort(sorted, {}, &LongFlag::name);
  return sorted;
}

std::string defaultNote(const LongFlag& flag) {
  if (flag.defaultText.empty()) return "";
  if (flag.kind == FlagKind::String) return " (default " + quote(flag.defaultText) + ")";
  return " (default " + flag.defaultText + ")";
}

}  // namespace

void addStringFlag(Command& command, std::string name, char shorthand, std::string* target,
                   std::string value, std::string help) {
  *target = value;
  add(command, std::move(name), shorthand, FlagKind::String, target, std::move(value),
      std::move(help));
}

void addIntFlag(Command& command, std::string name, char shorthand, int64_t* target, int64_t value,
                std::string help) {
  *target = value;
  add(command, std::move(name), shorthand, FlagKind::Int, target,
      value == 0 ? "" : std::to_string(value), std::move(help));
}

void addFloatFlag(Command& command, std::string name, char shorthand, double* target, double value,
                  std::string help) {
  *target = value;
  add(command, std::move(name), shorthand, FlagKind::Float, target,
      value == 0 ? "" : floatText(value), std::move(help));
}

void addDurationFlag(Command& command, std::string name, char shorthand, Duration* target,
                     Duration value, std::string help) {
  *target = value;
  add(command, std::move(name), shorthand, FlagKind::DurationValue, target,
      value == Duration{0} ? "" : durationText(value), std::move(help));
}

void addBoolFlag(Command& command, std::string name, char shorthand, bool* target, bool value,
                 std::string help) {
  *target = value;
  add(command, std::move(name), shorthand, FlagKind::Bool, target, value ? "true" : "",
      std::move(help));
}

void markRequired(Command& command, const std::string& name) {
  if (LongFlag* flag = findLong(command, name)) flag->required = true;
}

std::string usageText(const Command& command) {
  Command withHelp = command;
  ensureBuiltInFlags(withHelp);
  const std::vector<const LongFlag*> sorted = sortedByName(withHelp);

  // Two columns: the option with its type word, then the help text, aligned
  // three spaces after the longest first column.
  std::vector<std::string> left;
  size_t width = 0;
  for (const LongFlag* flag : sorted) {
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
  std::string text = "Usage:\n  " + command.name + " [flags]\n\nFlags:\n";
  for (size_t i = 0; i < sorted.size(); i++) {
    text += left[i];
    text.append(width - left[i].size() + 3, ' ');
    text += sorted[i]->help + defaultNote(*sorted[i]) + "\n";
  }
  return text;
}

Result<bool> parseCommandLine(Command& command, const std::vector<std::string>& args) {
  ensureBuiltInFlags(command);
  command.help = false;
  command.versionAsked = false;
  for (size_t next = 0; next < args.size();) {
    const std::string& arg = args[next++];
    if (arg.size() < 2 || arg[0] != '-') continue;  // positional arguments are ignored
    if (arg == "--") break;
    if (arg[1] == '-') {
      TRY_VOID(parseLong(command, arg, args, next));
    } else {
      TRY_VOID(parseShortGroup(command, arg, args, next));
    }
  }
  return command.help;
}

int executeCommand(Command& command, const std::vector<std::string>& args,
                   const std::function<Result<void>()>& run, std::ostream& out, std::ostream& err) {
  const auto report = [&](const Error& error) {
    err << "Error: " << error.message << '\n' << usageText(command) << '\n' << std::flush;
    out << error.message << '\n' << std::flush;
    return 1;
  };
  if (startedByDoubleClick()) {
    err << "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n"
        << std::flush;
    // Long enough to read before the console closes.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return 1;
  }
  if (asksForCompletion(args)) {
    ensureBuiltInFlags(command);
    const auto script = completionScript(args, command);
    if (!script) return report(script.error());
    out << *script << std::flush;
    return 0;
  }
  const auto parsed = parseCommandLine(command, args);
  if (!parsed) return report(parsed.error());
  if (*parsed) {
    out << command.description << "\n\n" << usageText(command) << std::flush;
    return 0;
  }
  if (command.versionAsked) {
    out << command.version << '\n' << std::flush;
    return 0;
  }
  std::string missing;
  for (const LongFlag* flag : sortedByName(command)) {
    if (flag->required && !flag->given) missing += (missing.empty() ? "" : "\", \"") + flag->name;
  }
  if (!missing.empty()) return report(Error{"required flag(s) \"" + missing + "\" not set"});
  if (const auto ran = run(); !ran) return report(ran.error());
  return 0;
}

}  // namespace base
