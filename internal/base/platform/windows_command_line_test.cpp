/*
 * Compares the quoting of single arguments, and one whole command line, with literal expected
 * texts; no program is started.
 */
#include "internal/base/platform/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

// The cases of the C runtime's documented parsing rules, read backwards:
// each quoted form is what gives the argument back whole.
TEST(WindowsCommandLine, QuotesEachArgumentSoThatItComesBackWhole) {
  const struct {
    std::string arg, quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {R"(C:\talks\a.wav)", R"(C:\talks\a.wav)"},
      {R"(C:\My Talks\)", R"("C:\My Talks\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},
      {R"(ends\\)", R"(ends\\)"},
      {"& del *", "\"& del *\""},
      {"Über Café.wav", "\"Über Café.wav\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(quoteWindowsArgument(c.arg), c.quoted);
  }
}

TEST(WindowsCommandLine, PutsTheProgramInQuotesAndTheArgumentsAfterIt) {
  EXPECT_EQ(windowsCommandLine(R"(C:\Program Files\ffmpeg\ffmpeg.exe)",
                               {"-i", R"(C:\My Talks\part 1.wav)", "-y", "out.mp3"}),
            R"("C:\Program Files\ffmpeg\ffmpeg.exe" -i "C:\My Talks\part 1.wav" -y out.mp3)");
  // The program is quoted even where an argument would stay bare, and no arguments leave no
  // trailing space.
  EXPECT_EQ(windowsCommandLine("tool.exe", {}), "\"tool.exe\"");
}

}  // namespace
}  // namespace base
