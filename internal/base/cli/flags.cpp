#include "internal/base/cli/flags.h"

#include <algorithm>
#include <ostream>

#include "internal/base/cli/flag_values.h"
#include "internal/base/core/text.h"

namespace base {
namespace {

void add(FlagSet& set, std::string name, FlagKind kind, void* target, std::string defaultText,
         std::string help) {
  set.flags.push_back(Flag{std::move(name), std::move(help), kind, target, std::move(defaultText)});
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
  auto failWith = [&](const std::string& line) {
    err << line << '\n';
    printUsage(set, err);
    result.exitStatus = 2;
    return result;
  };
  size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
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
    i++;
    std::optional<std::string> value;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto flag = std::find_if(set.flags.begin(), set.flags.end(),
                                   [&](const Flag& f) { return f.name == name; });
    if (flag == set.flags.end()) {
      if (name == "help" || name == "h") {
        printUsage(set, err);
        result.exitStatus = 0;
        return result;
      }
      return failWith("flag provided but not defined: -" + name);
    }
    if (flag->kind == FlagKind::Bool) {
      const ValueError e = setValue(*flag, value.value_or("true"));
      if (e != ValueError::None) {
        return failWith("invalid boolean value " + quote(*value) + " for -" + name + ": " +
                        causeText(e));
      }
      result.given.push_back(name);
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
    result.given.push_back(name);
  }
  result.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

}  // namespace base
