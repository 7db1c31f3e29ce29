/*
 * Drives whole invocations through runProgram with one sample program and string streams, then
 * checks the status, both outputs and whether the run was reached. Several cases give arguments
 * that would trip two steps at once, which pins the order of the steps in each dash style. The
 * expected usage comes from the sample's own table after the run, because runProgram adds its
 * switches to that table.
 */
#include "internal/base/cli/program.h"

#include <gtest/gtest.h>

#include <sstream>

#include "internal/base/cli/flags.h"
#include "internal/base/cli/long_flags.h"
#include "internal/base/cli/version.h"

namespace base {
namespace {

struct Outcome {
  int status;
  std::string out, err;
  bool ran;
};

// A program with a text option, a count with a range and a required
// output, in either style; run fails or ends with status 0.
struct Sample {
  std::string input, output;
  int64_t count = 0;
  bool ran = false;
  ProgramSpec spec;

  // The options point at members and both functions capture this, so a Sample must stay where it
  // was built: a copy would still write to the first one.
  Sample(DashStyle style, Result<int> outcome = 0) {
    spec.name = "tool";
    spec.style = style;
    spec.description = "Does one thing well";
    addString(spec.options, {"input", 'i'}, &input, "", "Input file");
    addString(spec.options, {"output", 'o'}, &output, "", "Output file");
    addInt(spec.options, {"count", 'c'}, &count, 1, "How many");
    markRequired(spec.options, "output");
    spec.check = [this, style]() -> Result<void> {
      if (count < 1) return invalidValue(style, "count", std::to_string(count), "use 1 or more");
      return {};
    };
    spec.run = [this, outcome] {
      // Set before the outcome is returned, so a run that failed can be told from one that was
      // never reached.
      ran = true;
      return outcome;
    };
  }

  // Comes before usage() in each test, since the switches enter the table only here.
  Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = runProgram(spec, {"./tool", args, out, err});
    return {status, out.str(), err.str(), ran};
  }

  // The usage, with the switches the edge adds, as the style prints it.
  std::string usage() {
    if (spec.style == DashStyle::Long) return usageText("tool", spec.options);
    std::ostringstream text;
    printUsage("./tool", spec.options, text);
    return text.str();
  }
};

TEST(Program, LongStyleChecksValuesThenHelpThenRequiredOptionsThenRuns) {
  // Each call builds a new Sample, so no parsed value or given mark carries over to the next case.
  const auto run = [](const std::vector<std::string>& args, Result<int> outcome = 0) {
    Sample sample(DashStyle::Long, std::move(outcome));
    Outcome result = sample.run(args);
    return std::pair{result, sample.usage()};
  };
  // The required output is left out on purpose: help is answered before required options are
  // looked at.
  const auto [help, usage] = run({"--count", "2", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "Does one thing well\n\n" + usage);
  EXPECT_EQ(help.err, "");
  EXPECT_FALSE(help.ran);
  EXPECT_NE(usage.find("  -h, --help            help for tool\n"), std::string::npos) << usage;
  EXPECT_NE(usage.find("      --version         version for tool\n"), std::string::npos) << usage;

  const auto report = [&](const Outcome& outcome, const std::string& message) {
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Error: " + message + "\n" + usage + "\n");
    EXPECT_EQ(outcome.out, message + "\n");
  };
  const Outcome badValueWins = run({"-h", "--count", "x"}).first;
  report(badValueWins, "invalid argument \"x\" for \"-c, --count\" flag: not an integer");

  // The output is lacking here too, but the range check comes first and its message is the one
  // reported.
  const Outcome outOfRange = run({"--count", "0"}).first;
  report(outOfRange, "invalid --count 0: use 1 or more");
  EXPECT_FALSE(outOfRange.ran);

  // The count keeps its default of 1 and passes the check, which leaves the lacking output as the
  // only error.
  const Outcome missing = run({"--input", "a"}).first;
  report(missing, "required flag(s) \"output\" not set");
  EXPECT_FALSE(missing.ran);

  // An explicit false leaves the help switch off, so the run goes ahead and writes nothing.
  const Outcome helpOff = run({"--help=false", "-o", "x"}).first;
  EXPECT_EQ(helpOff.status, 0);
  EXPECT_TRUE(helpOff.ran);
  EXPECT_EQ(helpOff.out + helpOff.err, "");

  // An empty value still counts as given in this style, so the run is reached and its own failure
  // is what gets reported.
  const Outcome failed = run({"--output="}, fail("it broke")).first;
  EXPECT_TRUE(failed.ran);
  report(failed, "it broke");

  // A count of 0 would fail the range check, so status 0 shows that the version is answered
  // earlier.
  const Outcome version = run({"--version", "--count", "0"}).first;
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, versionText("tool") + "\n");
}

TEST(Program, SingleDashStyleAnswersEachStepOnItsOwnStream) {
  // The out-of-range case lacks an output as well, which alone would give status 1; status 2 shows
  // that the check comes first. "-output=" is given but empty, and in this style that counts as
  // lacking.
  const struct {
    std::string name;
    std::vector<std::string> args;
    Result<int> outcome;
    int status;
    std::string out, err;  // "<usage>" stands for the usage text
    bool ran;
  } cases[] = {
      {"version first", {"-version", "-count", "0"}, 0, 0, versionText("tool") + "\n", "", false},
      {"out of range",
       {"-count", "0"},
       0,
       2,
       "",
       "invalid value \"0\" for flag -count: use 1 or more\n<usage>",
       false},
      {"help", {"-h"}, 0, 0, "", "<usage>", false},
      {"required empty", {"-output="}, 0, 1, "", "<usage>", false},
      {"run's status", {"-output", "x"}, 3, 3, "", "", true},
      {"run's failure", {"-output", "x"}, fail("it broke"), 1, "", "it broke\n", true},
      {"bad shell",
       {"completion", "fish"},
       0,
       2,
       "",
       "no completion for the shell \"fish\": use bash or zsh\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample(DashStyle::Single, c.outcome);
    const Outcome outcome = sample.run(c.args);
    std::string err = c.err;
    // The placeholder can be filled only after the run, when the table holds the version switch
    // too. The 7 is the length of "<usage>".
    if (const size_t at = err.find("<usage>"); at != std::string::npos) {
      err.replace(at, 7, sample.usage());
    }
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, err);
    EXPECT_EQ(outcome.ran, c.ran);
  }
}

TEST(Program, SingleDashStyleCanNameItsOwnUsageForAMissingOption) {
  Sample sample(DashStyle::Single);
  sample.spec.missingUsage = "Usage: tool -output=x";
  const Outcome outcome = sample.run({"-input", "a"});
  // Printed after the run, so the expected list includes the added -version.
  std::ostringstream options;
  printDefaults(sample.spec.options, options);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "Usage: tool -output=x\n");
  EXPECT_EQ(outcome.err, options.str());
  EXPECT_NE(outcome.err.find("  -version\n    \tprint the version and exit\n"), std::string::npos);
}

}  // namespace
}  // namespace base
