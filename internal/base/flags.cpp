/*
 * Registers typed command-line flags, parses arguments into their targets and prints the usage
 * text. Each add function stores the default in the caller's variable and records a type-erased
 * pointer with a FlagKind; setValue later uses that kind to cast the pointer back and pick a
 * parser. parseFlags walks the arguments in order, so flags set before a bad one keep their new
 * values, and a repeated flag ends with its last value. Register every flag before parsing, and
 * keep the targets alive until it is done.
 */
#include "internal/base/flags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "internal/base/text.h"

namespace base {
namespace {

// kind must match the type behind target, because setValue casts by it without a check. The
// pointer is borrowed.
void add(FlagSet& set, std::string name, FlagKind kind, void* target, std::string defaultText,
         std::string help) {
  set.flags.push_back(Flag{std::move(name), std::move(help), kind, target, std::move(defaultText)});
}

const char* valueWord(FlagKind kind) {
  switch (kind) {
    case FlagKind::String:
      return "string";
    case FlagKind::Int:
      return "int";
    case FlagKind::Float:
      return "float";
    case FlagKind::DurationValue:
      return "duration";
    case FlagKind::Bool:
      return "";
  }
  return "";
}

enum class ValueError { None, Syntax, Range };

// Only these exact spellings count, so "tRUE" is a syntax error. As in the other parsers, out is
// left alone on failure.
ValueError parseBool(std::string_view s, bool& out) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(kTrue), std::end(kTrue), s) != std::end(kTrue)) {
    out = true;
    return ValueError::None;
  }
  if (std::find(std::begin(kFalse), std::end(kFalse), s) != std::end(kFalse)) {
    out = false;
    return ValueError::None;
  }
  return ValueError::Syntax;
}

// Underscores may only separate digits, and only after a base prefix.
bool underscoresOk(std::string_view s) {
  char last = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' other
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0') {
    const char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x' || p == 'o' || p == 'b') {
      hex = p == 'x';
      // The prefix counts as a digit, which lets an underscore follow it directly, as in 0x_ff.
      last = '0';
      i = 2;
    }
  }
  for (; i < s.size(); i++) {
    const char c = s[i];
    const bool digit = (c >= '0' && c <= '9') || (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'));
    if (digit) {
      last = '0';
    } else if (c == '_') {
      // Refuses a leading underscore and two in a row, since the character before must be a digit.
      if (last != '0') return false;
      last = '_';
    } else {
      if (last == '_') return false;
      last = '!';
    }
  }
  return last != '_';
}

// Takes off the sign, chooses the base from the prefix, drops underscores, then parses an unsigned
// magnitude and checks it against the signed range.
ValueError parseInt(std::string_view s, int64_t& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    switch (s[1]) {
      case 'x':
      case 'X':
        base = 16, prefixed = true;
        break;
      case 'o':
      case 'O':
        base = 8, prefixed = true;
        break;
      case 'b':
      case 'B':
        base = 2, prefixed = true;
        break;
      default:
        // A leading zero without a letter means octal: "010" is 8, and "09" is a syntax error
        // because 9 is no octal digit.
        base = 8;
    }
  }
  const bool withUnderscores = s.find('_') != std::string_view::npos;
  if (withUnderscores && (base == 10 || !underscoresOk(s))) return ValueError::Syntax;
  std::string digits;
  for (char c : s.substr(prefixed ? 2 : 0)) {
    if (c != '_') digits += c;
  }
  if (digits.empty()) return ValueError::Syntax;
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // from_chars stops at the first character outside the base, yet runs past all the digits when
  // they overflow. Testing the end first therefore reports trailing junk as syntax, not range.
  if (ptr != digits.data() + digits.size()) return ValueError::Syntax;
  if (ec == std::errc::result_out_of_range) return ValueError::Range;
  const uint64_t limit = uint64_t{1} << 63;
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus sign.
  if (magnitude > (negative ? limit : limit - 1)) return ValueError::Range;
  // The negation is done unsigned because 2^63 has no positive int64_t; 0 - 2^63 wraps to 2^63,
  // which converts to the smallest value.
  out = negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
  return ValueError::None;
}

bool equalsFold(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

ValueError parseFloat(std::string_view s, double& out) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equalsFold(body, "inf") || equalsFold(body, "infinity")) {
    out = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    return ValueError::None;
  }
  if (equalsFold(body, "nan")) {
    out = std::numeric_limits<double>::quiet_NaN();
    return ValueError::None;
  }
  // from_chars would itself accept a minus sign and words such as "nan(x)", so anything but a
  // digit or point is refused here; "--1" fails this way.
  if (body.empty() || !(body[0] == '.' || (body[0] >= '0' && body[0] <= '9'))) {
    return ValueError::Syntax;
  }
  std::string text(body);
  if (text.find('_') != std::string::npos) {
    if (!underscoresOk(text)) return ValueError::Syntax;
    std::erase(text, '_');
  }
  auto format = std::chars_format::general;
  size_t skip = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x') {
    format = std::chars_format::hex;
    // from_chars takes hexadecimal digits without 0x, while strtod below needs the prefix and so
    // reads the whole text.
    skip = 2;
  }
  double value = 0;
  const char* first = text.data() + skip;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value, format);
  if (ptr != last || ec == std::errc::invalid_argument) return ValueError::Syntax;
  if (ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow reads as the nearest value.
    value = std::strtod(text.c_str(), nullptr);
    // strtod returns infinity for 1e400, which is refused, and zero or a tiny value for 1e-400,
    // which is kept.
    if (std::isinf(value)) return ValueError::Range;
  }
  out = negative ? -value : value;
  return ValueError::None;
}

ValueError setValue(const Flag& flag, std::string_view value) {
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
      // The reason parseDuration gives is dropped; a duration that fails is always reported as a
      // parse error.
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

void addString(FlagSet& set, std::string name, std::string* target, std::string value,
               std::string help) {
  // The text must be made before value is moved from. An empty default gives empty text, for which
  // printDefaults writes no default note; the numeric and bool adders do the same for zero and
  // false.
  std::string text = value.empty() ? "" : quote(value);
  *target = std::move(value);
  add(set, std::move(name), FlagKind::String, target, std::move(text), std::move(help));
}

void addInt(FlagSet& set, std::string name, int64_t* target, int64_t value, std::string help) {
  *target = value;
  add(set, std::move(name), FlagKind::Int, target, value == 0 ? "" : std::to_string(value),
      std::move(help));
}

void addFloat(FlagSet& set, std::string name, double* target, double value, std::string help) {
  *target = value;
  add(set, std::move(name), FlagKind::Float, target, value == 0 ? "" : floatText(value),
      std::move(help));
}

void addDuration(FlagSet& set, std::string name, Duration* target, Duration value,
                 std::string help) {
  *target = value;
  add(set, std::move(name), FlagKind::DurationValue, target,
      value.count() == 0 ? "" : durationText(value), std::move(help));
}

void addBool(FlagSet& set, std::string name, bool* target, bool value, std::string help) {
  *target = value;
  add(set, std::move(name), FlagKind::Bool, target, value ? "true" : "", std::move(help));
}

void printDefaults(const FlagSet& set, std::ostream& out) {
  // Pointers are sorted so that the set itself keeps its order of registration.
  std::vector<const Flag*> sorted;
  for (const Flag& f : set.flags) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const Flag* f : sorted) {
    out << "  -" << f->name;
    if (f->kind != FlagKind::Bool) out << ' ' << valueWord(f->kind);
    out << "\n    \t" << f->help;
    if (!f->defaultText.empty()) out << " (default " << f->defaultText << ')';
    out << '\n';
  }
}

void printUsage(const FlagSet& set, std::ostream& out) {
  out << "Usage of " << set.program << ":\n";
  printDefaults(set, out);
}

FlagParse parseFlags(FlagSet& set, const std::vector<std::string>& args, std::ostream& err) {
  FlagParse result;
  // Writes the message and the usage to err and returns status 2; the caller returns the result at
  // once.
  auto failWith = [&](const std::string& line) {
    err << line << '\n';
    printUsage(set, err);
    result.exitStatus = 2;
    return result;
  };
  size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
    // A lone "-" is an ordinary argument, and the first ordinary argument ends the options: flags
    // after it are left in result.args.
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
    // From here i points past the flag, at the argument that may serve as its value.
    i++;
    std::optional<std::string> value;
    // Only the first = splits: "-a=b=c" sets a to "b=c". "-a=" gives an empty value, which still
    // counts as given.
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto flag = std::find_if(set.flags.begin(), set.flags.end(),
                                   [&](const Flag& f) { return f.name == name; });
    if (flag == set.flags.end()) {
      // Help is looked at only after the search fails, so a program may register its own -h or
      // -help.
      if (name == "help" || name == "h") {
        printUsage(set, err);
        result.exitStatus = 0;
        return result;
      }
      return failWith("flag provided but not defined: -" + name);
    }
    if (flag->kind == FlagKind::Bool) {
      // A bool never takes the next argument: "-v false" sets v to true and leaves "false" as the
      // first ordinary argument.
      const ValueError e = setValue(*flag, value.value_or("true"));
      if (e != ValueError::None) {
        // The fallback "true" always parses, so a failure means value was given and may be
        // dereferenced.
        return failWith("invalid boolean value " + quote(*value) + " for -" + name + ": " +
                        causeText(e));
      }
      continue;
    }
    if (!value) {
      if (i >= args.size()) return failWith("flag needs an argument: -" + name);
      // The next argument is taken even if it starts with a dash, so "-n -5" sets n to -5.
      value = args[i++];
    }
    if (const ValueError e = setValue(*flag, *value); e != ValueError::None) {
      return failWith("invalid value " + quote(*value) + " for flag -" + name + ": " +
                      causeText(e));
    }
  }
  result.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

}  // namespace base
