/*
 * Takes a program from its argument list to an exit status. The switches for help and version join
 * the program's own option table first, so they parse and show like the rest. One of two routes
 * then follows, by dash style. Both look for a completion request before parsing, then answer the
 * version, check the ranges, look for required options and start the run, returning at the first
 * step that settles the outcome. They differ in their streams and statuses, and in how they judge
 * a required option to be lacking.
 */
#include "internal/base/cli/program.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "internal/base/cli/completion.h"
#include "internal/base/cli/flags.h"
#include "internal/base/cli/long_flags.h"
#include "internal/base/cli/version.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/console.h"

namespace base {
namespace {

// The switches the edge answers itself, each pointing into the edge's own
// state.
struct Switches {
  bool help = false;
  bool version = false;
};

// The table holds pointers into switches, so switches must outlive the parsing that writes through
// them.
void addSwitches(ProgramSpec& spec, Switches& switches) {
  if (spec.style == DashStyle::Single) {
    // -h and -help are answered by the parser without being listed.
    addBool(spec.options, "version", &switches.version, false, "print the version and exit");
    return;
  }
  addBool(spec.options, {"help", 'h'}, &switches.help, false, "help for " + spec.name);
  addBool(spec.options, "version", &switches.version, false, "version for " + spec.name);
}

// The required options lacking, as the report names them. A required option
// of the single-dash style holds text.
std::string missingRequired(const ProgramSpec& spec) {
  std::string missing;
  for (const Option* option : sortedByName(spec.options)) {
    if (!option->required) continue;
    // The single-dash test looks at the value, so "-output=" counts as lacking. The long test
    // looks at whether the option was given, so "--output=" passes with an empty text.
    const bool lacking = spec.style == DashStyle::Single
                             ? static_cast<const std::string*>(option->target)->empty()
                             : !option->given;
    // The separator closes one quote and opens the next, while the caller supplies the outermost
    // pair: with input and output lacking, the report reads "input", "output".
    if (lacking) missing += (missing.empty() ? "" : "\", \"") + option->name;
  }
  return missing;
}

int printVersion(const ProgramSpec& spec, std::ostream& out) {
  // The flush comes before the stream is tested, so a write that fails only when the buffer is
  // emptied still gives status 1.
  out << versionText(spec.name) << '\n' << std::flush;
  return out ? 0 : 1;
}

int runSingleDash(ProgramSpec& spec, const Switches& switches, const CommandLine& line) {
  const auto optionError = [&](const std::string& message) {
    line.err << message << '\n';
    printUsage(line.invokedAs, spec.options, line.err);
    return 2;
  };
  // Looks at the raw arguments, ahead of the parser. "completion fish" ends here with status 2, as
  // there is no script for that shell.
  if (asksForCompletion(line.args)) {
    const auto script = completionScript(line.args, spec.options, spec.name, spec.style);
    if (!script) {
      line.err << script.error().message << '\n';
      return 2;
    }
    line.out << *script << std::flush;
    return 0;
  }
  // A set exitStatus means the parser has settled the outcome, as for -h, which ends with status
  // 0.
  if (const FlagParse parsed = parseFlags(line.invokedAs, spec.options, line.args, line.err);
      parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  // Answered before the check and the required options, so -version works beside "-count 0" and
  // without an output.
  if (switches.version) return printVersion(spec, line.out);
  if (spec.check) {
    if (const auto checked = spec.check(); !checked) return optionError(checked.error().message);
  }
  if (!missingRequired(spec).empty()) {
    if (spec.missingUsage.empty()) {
      printUsage(line.invokedAs, spec.options, line.err);
    } else {
      line.out << spec.missingUsage << '\n' << std::flush;
      printDefaults(spec.options, line.err);
    }
    return 1;
  }
  const auto ran = spec.run();
  if (!ran) {
    line.err << ran.error().message << '\n';
    return 1;
  }
  // The run's own status passes through unchanged, so a run that returns 3 ends the program with
  // 3.
  return *ran;
}

int runLong(ProgramSpec& spec, const Switches& switches, const CommandLine& line) {
  const auto report = [&](const Error& error) {
    line.err << "Error: " << error.message << '\n'
             << usageText(spec.name, spec.options) << '\n'
             << std::flush;
    line.out << error.message << '\n' << std::flush;
    return 1;
  };
  if (startedByDoubleClick()) {
    line.err << "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n"
             << std::flush;
    // Long enough to read before the console closes.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return 1;
  }
  if (asksForCompletion(line.args)) {
    const auto script = completionScript(line.args, spec.options, spec.name, spec.style);
    if (!script) return report(script.error());
    line.out << *script << std::flush;
    return 0;
  }
  // The whole line is parsed before the help switch is looked at, so "-h --count x" reports the
  // bad value instead of showing the help.
  if (const auto parsed = parseCommandLine(spec.options, line.args); !parsed) {
    return report(parsed.error());
  }
  if (switches.help) {
    line.out << spec.description << "\n\n" << usageText(spec.name, spec.options) << std::flush;
    return 0;
  }
  if (switches.version) return printVersion(spec, line.out);
  if (spec.check) {
    if (const auto checked = spec.check(); !checked) return report(checked.error());
  }
  if (const std::string missing = missingRequired(spec); !missing.empty()) {
    return report(Error{"required flag(s) \"" + missing + "\" not set"});
  }
  const auto ran = spec.run();
  if (!ran) return report(ran.error());
  return *ran;
}

}  // namespace

int runProgram(ProgramSpec& spec, const CommandLine& line) {
  Switches switches;
  // The switches must be in the table before either route reads it, since parsing, completion and
  // the usage text all work from the same options.
  addSwitches(spec, switches);
  if (spec.style == DashStyle::Single) return runSingleDash(spec, switches, line);
  return runLong(spec, switches, line);
}

// The result is a std::unexpected, so a check that returns Result<void> can return it directly.
std::unexpected<Error> invalidValue(DashStyle style, std::string_view name,
                                    std::string_view shownValue, std::string_view rule) {
  if (style == DashStyle::Single) {
    return fail("invalid value " + quote(shownValue) + " for flag -" + std::string(name) + ": " +
                std::string(rule));
  }
  return fail("invalid --" + std::string(name) + " " + std::string(shownValue) + ": " +
              std::string(rule));
}

}  // namespace base
