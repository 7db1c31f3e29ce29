/*
 * Runs the command line with help, missing and faulty options, and compares the exit status and
 * the exact text of both streams.
 */
#include "cmd/transcribe/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/scoped_env.h"

namespace transcribe {
namespace {

// Options stand in alphabetical order, not in the order they are declared. The defaults 3 and 5
// come from Options and the key file's path from HOME, so a change to an option, its help text or
// its default has to be made here too.
const std::string kUsage =
    "Usage of transcribe:\n"
    "  -input string\n"
    "    \taudio file\n"
    "  -jobs int\n"
    "    \tnumber of parts converted and uploaded at once (default 3)\n"
    "  -key-file string\n"
    "    \tAPI key file (default \"/home/ann/.openai.key\")\n"
    "  -language string\n"
    "    \tlanguage of the audio (e.g. 'en')\n"
    "  -output string\n"
    "    \tSRT output file (WebVTT when it ends in .vtt) (default \"out.srt\")\n"
    "  -progress\n"
    "    \tshow progress while transcribing\n"
    "  -quiet\n"
    "    \tshow no progress bar\n"
    "  -retries int\n"
    "    \tattempts per upload when the service fails in passing (1 for no retry) (default 5)\n"
    "  -tmp string\n"
    "    \tdirectory for temp files\n"
    "  -version\n"
    "    \tprint the version and exit\n";

TEST(TranscribeCommandLine, OptionErrorsAndHelpPrintTheUsageOnStandardError) {
  // The key file's default comes from HOME.
  const kit::testing::ScopedEnv home(kit::testing::ScopedEnv::Changes{{"HOME", "/home/ann"}});
  // Help exits 0, a missing -input exits 1 with the usage alone, and an option that cannot be
  // parsed exits 2 with its error ahead of the usage. -lang is not taken as short for -language.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-h"}, 0, kUsage},
      {{}, 1, kUsage},
      {{"-progress", "-language=en"}, 1, kUsage},
      {{"-input=talk.wav", "-progress=maybe"},
       2,
       "invalid boolean value \"maybe\" for -progress: parse error\n" + kUsage},
      {{"-lang", "en"}, 2, "flag provided but not defined: -lang\n" + kUsage},
      {{"-input=talk.wav", "-output"}, 2, "flag needs an argument: -output\n" + kUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine({"transcribe", c.args, out, err}), c.status);
    // Even the help that was asked for goes to the error stream, so this one stays empty.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace transcribe
