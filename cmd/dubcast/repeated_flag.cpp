/*
 * Walks the raw arguments to gather the values of one long option, using the option table to tell
 * an option from the value of the one before it. Long names are looked up whole, while a group of
 * one-letter options is read letter by letter.
 */
#include "cmd/dubcast/repeated_flag.h"

namespace dubcast {
namespace {

bool takesValue(const base::Option* flag) {
  return flag != nullptr && flag->kind != base::FlagKind::Bool;
}

// Whether a group of one-letter options ("-an", "-vx", "-v") takes the
// argument after it as the value of its last letter.
bool groupTakesNext(const base::OptionTable& table, std::string_view group) {
  for (size_t i = 0; i < group.size(); i++) {
    const base::Option* flag = base::findShorthand(table, group[i]);
    if (flag == nullptr) return false;
    // The first letter that takes a value ends the group: in "-an" n is last and takes the next
    // argument, in "-nx" the x is its value.
    if (takesValue(flag)) return i + 1 == group.size();
    // In "-a=true" the value is attached to a flag, so the next argument is left alone.
    if (group.size() > i + 2 && group[i + 1] == '=') return false;
  }
  return false;
}

}  // namespace

std::vector<std::string> allValues(const base::OptionTable& table,
                                   const std::vector<std::string>& args, std::string_view name) {
  std::vector<std::string> values;
  for (size_t next = 0; next < args.size();) {
    const std::string_view arg = args[next++];
    if (arg.size() < 2 || arg[0] != '-') continue;
    if (arg == "--") break;
    if (arg[1] != '-') {
      if (groupTakesNext(table, arg.substr(1))) next++;
      continue;
    }
    const std::string_view body = arg.substr(2);
    const size_t equals = body.find('=');
    const std::string_view flagName = body.substr(0, equals);
    if (equals != std::string_view::npos) {
      if (flagName == name) values.emplace_back(body.substr(equals + 1));
    } else if (takesValue(base::findOption(table, flagName)) && next < args.size()) {
      // The value is stepped over whichever option owns it; otherwise "--name --each" would read
      // "--each" as an option.
      if (flagName == name) values.push_back(args[next]);
      next++;
    }
  }
  return values;
}

}  // namespace dubcast
