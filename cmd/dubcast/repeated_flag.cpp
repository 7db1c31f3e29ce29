#include "cmd/dubcast/repeated_flag.h"

#include <algorithm>

namespace dubcast {
namespace {

bool takesValue(const base::LongFlag* flag) {
  return flag != nullptr && flag->kind != base::FlagKind::Bool;
}

const base::LongFlag* findLong(const base::Command& command, std::string_view name) {
  const auto found = std::ranges::find(command.flags, name, &base::LongFlag::name);
  return found == command.flags.end() ? nullptr : &*found;
}

const base::LongFlag* findShort(const base::Command& command, char letter) {
  const auto found = std::ranges::find(command.flags, letter, &base::LongFlag::shorthand);
  return found == command.flags.end() ? nullptr : &*found;
}

// Whether a group of one-letter options ("-an", "-vx", "-v") takes the
// argument after it as the value of its last letter.
bool groupTakesNext(const base::Command& command, std::string_view group) {
  for (size_t i = 0; i < group.size(); i++) {
    const base::LongFlag* flag = findShort(command, group[i]);
    if (flag == nullptr) return false;
    if (takesValue(flag)) return i + 1 == group.size();
    if (group.size() > i + 2 && group[i + 1] == '=') return false;
  }
  return false;
}

}  // namespace

std::vector<std::string> allValues(const base::Command& command,
                                   const std::vector<std::string>& args, std::string_view name) {
  std::vector<std::string> values;
  for (size_t next = 0; next < args.size();) {
    const std::string_view arg = args[next++];
    if (arg.size() < 2 || arg[0] != '-') continue;
    if (arg == "--") break;
    if (arg[1] != '-') {
      if (groupTakesNext(command, arg.substr(1))) next++;
      continue;
    }
    const std::string_view body = arg.substr(2);
    const size_t equals = body.find('=');
    const std::string_view flagName = body.substr(0, equals);
    if (equals != std::string_view::npos) {
      if (flagName == name) values.emplace_back(body.substr(equals + 1));
    } else if (takesValue(findLong(command, flagName)) && next < args.size()) {
      if (flagName == name) values.push_back(args[next]);
      next++;
    }
  }
  return values;
}

}  // namespace dubcast
