/*
 * Builds and searches the table that both option parsers and their usage texts work from. Each
 * typed add function writes the default to the target at once and stores a pointer to it with the
 * matching kind, so that a parser can cast the pointer back. Targets must therefore stay alive
 * while the table is used for parsing. The default's text is kept apart from the target, and an
 * empty text means that no default is shown.
 */
#include "internal/base/cli/option_table.h"

#include <algorithm>

#include "internal/base/core/text.h"

namespace base {
namespace {

void add(OptionTable& table, OptionName name, FlagKind kind, void* target, std::string defaultText,
         std::string help) {
  table.options.push_back(Option{.name = std::move(name.name),
                                 .shorthand = name.shorthand,
                                 .help = std::move(help),
                                 .kind = kind,
                                 .target = target,
                                 .defaultText = std::move(defaultText)});
}

// The option whose member equals value, const or not as the table is.
template <typename Table, typename Value, typename Member>
auto* findBy(Table& table, const Value& value, Member member) {
  // A linear search, so among equal names the first one added is found. For a const table the
  // result is a pointer to const.
  const auto found = std::ranges::find(table.options, value, member);
  return found == table.options.end() ? nullptr : &*found;
}

}  // namespace

void addString(OptionTable& table, OptionName name, std::string* target, std::string value,
               std::string help) {
  *target = value;
  // The target got its copy first, because value is moved away here.
  add(table, std::move(name), FlagKind::String, target, std::move(value), std::move(help));
}

void addInt(OptionTable& table, OptionName name, int64_t* target, int64_t value, std::string help) {
  *target = value;
  // Zero is stored as empty text, so the usage shows no default for it.
  add(table, std::move(name), FlagKind::Int, target, value == 0 ? "" : std::to_string(value),
      std::move(help));
}

void addFloat(OptionTable& table, OptionName name, double* target, double value, std::string help) {
  *target = value;
  add(table, std::move(name), FlagKind::Float, target, value == 0 ? "" : floatText(value),
      std::move(help));
}

void addDuration(OptionTable& table, OptionName name, Duration* target, Duration value,
                 std::string help) {
  *target = value;
  add(table, std::move(name), FlagKind::DurationValue, target,
      value == Duration{0} ? "" : durationText(value), std::move(help));
}

void addBool(OptionTable& table, OptionName name, bool* target, bool value, std::string help) {
  *target = value;
  add(table, std::move(name), FlagKind::Bool, target, value ? "true" : "", std::move(help));
}

void markRequired(OptionTable& table, std::string_view name) {
  // A name that is not in the table changes nothing.
  if (Option* option = findOption(table, name)) option->required = true;
}

Option* findOption(OptionTable& table, std::string_view name) {
  return findBy(table, name, &Option::name);
}

const Option* findOption(const OptionTable& table, std::string_view name) {
  return findBy(table, name, &Option::name);
}

// Options without a letter have 0 as their shorthand, so a letter of 0 would find the first of
// those.
Option* findShorthand(OptionTable& table, char letter) {
  return findBy(table, letter, &Option::shorthand);
}

const Option* findShorthand(const OptionTable& table, char letter) {
  return findBy(table, letter, &Option::shorthand);
}

bool isGiven(const OptionTable& table, std::string_view name) {
  const Option* option = findOption(table, name);
  return option != nullptr && option->given;
}

// The pointers refer into table, which must outlive the list. Names compare by character code, so
// upper case sorts before lower case.
std::vector<const Option*> sortedByName(const OptionTable& table) {
  std::vector<const Option*> sorted;
  for (const Option& option : table.options) sorted.push_back(&option);
  std::ranges::sort(sorted, {}, &Option::name);
  return sorted;
}

std::string defaultNote(const Option& option) {
  if (option.defaultText.empty()) return "";
  // Quoting marks where the text begins and ends and escapes inner quotes: dir "x" is shown as
  // (default "dir \"x\"").
  if (option.kind == FlagKind::String) return " (default " + quote(option.defaultText) + ")";
  return " (default " + option.defaultText + ")";
}

}  // namespace base
