/*
 * Generates bash and zsh completion scripts from a program's option table. completionScript copies
 * the options into a Table and adds the help entry where the style needs it; scriptFor then checks
 * the arguments, sorts the options and hands them to the generator of the chosen shell. Both
 * generators spell options through longForm, so the dash style is decided in one place. The
 * scripts are returned as text, and nothing is written or run here.
 */
#include "internal/base/cli/completion.h"

#include <algorithm>

#include "internal/base/cli/flag_values.h"
#include "internal/base/core/text.h"

namespace base {
namespace {

struct Table {
  std::string program;
  bool longForms = false;  // "--name" and "-x" (else "-name")
  std::vector<Option> options;
};

std::string longForm(const Table& table, const Option& option) {
  return (table.longForms ? "--" : "-") + option.name;
}

std::vector<std::string> forms(const Table& table, const Option& option) {
  std::vector<std::string> all{longForm(table, option)};
  // The one-letter form has a single dash in both styles.
  if (option.shorthand != 0) all.push_back(std::string("-") + option.shorthand);
  return all;
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// A function that completes option names after a dash, file names after an
// option with a text value, and nothing after one with a number.
std::string bashScript(const Table& table) {
  // Each spelling goes into names, and those that take a value also into one of the other two
  // lists. Switches are in names alone, so the word after one is completed like any other.
  std::vector<std::string> names, fileOptions, numberOptions;
  for (const Option& option : table.options) {
    for (const std::string& form : forms(table, option)) {
      names.push_back(form);
      if (option.kind == FlagKind::String) fileOptions.push_back(form);
      if (option.kind != FlagKind::String && option.kind != FlagKind::Bool) {
        numberOptions.push_back(form);
      }
    }
  }
  const std::string function = "_" + table.program;
  std::string script = "# bash completion for " + table.program + "\n" + function + "() {\n" +
                       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n" +
                       "  COMPREPLY=()\n" + "  case $prev in\n";
  // The arm is left out when no option has a text value, since a case arm without a pattern is a
  // syntax error in bash. The same holds for the numbers below.
  if (!fileOptions.empty()) {
    script += "    " + joined(fileOptions, "|") +
              ")\n      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n      return ;;\n";
  }
  if (!numberOptions.empty())
    script += "    " + joined(numberOptions, "|") + ")\n      return ;;\n";
  // Reached when the previous word takes no value. Names are offered once the current word starts
  // with a dash; otherwise COMPREPLY stays empty.
  script += "  esac\n  [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W '" +
            joined(names, " ") + "' -- \"$cur\")\n}\ncomplete -o filenames -F " + function + ' ' +
            table.program + '\n';
  return script;
}

// Text inside a single-quoted word of an _arguments description.
std::string zshDescription(const std::string& help) {
  std::string text;
  for (const char c : help) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so this closes the word, adds an
      // escaped quote and opens it again.
      text += "'\\''";
    } else if (c == '[' || c == ']' || c == '\\' || c == ':') {
      // These characters delimit the parts of an _arguments entry, so a:b has to become a\:b.
      text += '\\';
      text += c;
    } else if (c == '\n') {
      text += ' ';
    } else {
      text += c;
    }
  }
  return text;
}

// One _arguments entry per option; the long and one-letter forms of
// an option exclude each other.
std::string zshSpec(const Table& table, const Option& option) {
  const bool takesValue = option.kind != FlagKind::Bool;
  // The action after the second colon is _files for text. For numbers it is a blank, which shows
  // the word but offers no matches.
  const std::string value = !takesValue ? ""
                            : option.kind == FlagKind::String
                                ? std::string(":") + valueWord(option.kind) + ":_files"
                                : std::string(":") + valueWord(option.kind) + ": ";
  // Ends with a closing quote whose opening one is supplied by either return below.
  const std::string described = "[" + zshDescription(option.help) + "]" + value + "'";
  // "=" and "+" let the value follow in the same word or in the next one.
  const std::string name = longForm(table, option) + (takesValue ? "=" : "");
  if (option.shorthand == 0) return "'" + name + described;
  const std::string letter = std::string("-") + option.shorthand + (takesValue ? "+" : "");
  // The braces stay outside the quotes so that zsh expands them into two entries. A text option
  // out with the letter o and long forms gives '(-o --out)'{-o+,--out=}'[help]:string:_files'.
  return "'(-" + std::string(1, option.shorthand) + " " + longForm(table, option) + ")'{" + letter +
         "," + name + "}'" + described;
}

// "--" ends the options; one-letter switches stack ("-an") where there are
// long forms beside them, whereas a single dash starts a whole word.
std::string zshScript(const Table& table) {
  std::string script =
      "#compdef " + table.program + "\n\n_arguments -S" + (table.longForms ? " -s" : "");
  for (const Option& option : table.options) script += " \\\n  " + zshSpec(table, option);
  return script + '\n';
}

// The table is taken by value, so sorting it leaves the caller's order alone. args[0] is the
// request word itself and args[1] the shell.
Result<std::string> scriptFor(const std::vector<std::string>& args, Table table) {
  if (args.size() != 2) return fail("usage: " + table.program + " completion bash|zsh");
  std::ranges::sort(table.options, {}, &Option::name);
  if (args[1] == "bash") return bashScript(table);
  if (args[1] == "zsh") return zshScript(table);
  return fail("no completion for the shell " + quote(args[1]) + ": use bash or zsh");
}

}  // namespace

bool asksForCompletion(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "completion";
}

Result<std::string> completionScript(const std::vector<std::string>& args, const OptionTable& table,
                                     const std::string& program, DashStyle style) {
  Table scripted{program, style == DashStyle::Long, table.options};
  // The single-dash parser answers -h and -help without listing them.
  if (style == DashStyle::Single) {
    // Added at the end; scriptFor sorts it in among the others.
    scripted.options.push_back(
        {.name = "help", .shorthand = 'h', .help = "show the options", .kind = FlagKind::Bool});
  }
  return scriptFor(args, std::move(scripted));
}

}  // namespace base
