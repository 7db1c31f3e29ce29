// The completion scripts the build has the programs write, run by the real
// shells.
#include <gtest/gtest.h>

#include <set>

#include "internal/base/platform/process.h"
#include "tests/kit/help_options.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;

// Runs the generated completion scripts in real shells and compares what they offer with the
// programs' help and with fixed cases. For bash, the fixture puts a command line together by hand,
// calls the script's completion function and returns what it left in COMPREPLY as a set, so order
// and duplicates don't count. The shell runs in the fixture's scratch directory, so a test must
// write the files it wants offered there first. For zsh, the script is sourced with its helper
// replaced, and the printed arguments are searched for expected entries.
struct BashCompletion : testing::Test {
  void SetUp() override {
    if (!base::lookPath("bash")) GTEST_SKIP() << "bash is not on the PATH";
  }
  ScratchDir dir;

  // The words bash offers for the command line words, the last one being
  // completed.
  std::set<std::string> complete(const std::string& program,
                                 const std::vector<std::string>& words) {
    std::string line = "source '" + std::string(KIT_BUILD_DIR) +
                       "/share/bash-completion/completions/" + program + "'; COMP_WORDS=(" +
                       program;
    // Words go between single quotes unescaped, so a word passed in must not contain a single
    // quote.
    for (const std::string& word : words) line += " '" + word + "'";
    // COMP_CWORD indexes COMP_WORDS, where the program itself is element 0, so the last word sits
    // at words.size(): {"--vtt", "talk.v"} gives (dubcast '--vtt' 'talk.v') and index 2.
    line += "); COMP_CWORD=" + std::to_string(words.size()) + "; _" + program +
            "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const auto run = runTool("/usr/bin/env", {"bash", "-c", line}, {.cwd = dir.path});
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> offered;
    for (size_t from = 0; from < run.out.size();) {
      const size_t end = run.out.find('\n', from);
      // With an empty COMPREPLY, printf still prints one newline; dropping empty lines turns that
      // into an empty set.
      if (end > from) offered.insert(run.out.substr(from, end - from));
      from = end + 1;
    }
    return offered;
  }
};

// A dash completes to exactly the options that the help lists: the scripts
// are written from the parsers' own tables.
TEST_F(BashCompletion, ADashOffersEveryOptionTheHelpLists) {
  for (const char* program : kit::testing::kPrograms) {
    if (!kit::testing::amongThePrograms(program)) continue;
    SCOPED_TRACE(program);
    std::set<std::string> listed = kit::testing::helpOptions(program);
    // The comparison below is exact, so the two help flags of the single-dash programs must be
    // expected whether or not their help lists them.
    if (!kit::testing::takesLongOptions(program)) listed.insert({"-h", "-help"});
    EXPECT_EQ(complete(program, {"-"}), listed);
  }
}

TEST_F(BashCompletion, CompletesOptionNamesAndTheirValues) {
  // Both names start with "t", so the empty results expected for "--limit t" and "-max t" show
  // that no files are offered for those values.
  dir.write("talk.vtt", "");
  dir.write("talk.wav", "");
  const struct {
    const char* program;
    std::vector<std::string> words;
    std::set<std::string> offered;
  } cases[] = {
      {"dubcast", {"--s3"}, {"--s3-bucket"}},
      {"dubcast", {"--ver"}, {"--version"}},
      {"dubcast", {"--vtt", "talk.v"}, {"talk.vtt"}},
      {"dubcast", {"-v", "talk.v"}, {"talk.vtt"}},
      {"dubcast", {"--limit", "t"}, {}},
      {"transcribe", {"-inp"}, {"-input"}},
      {"transcribe", {"-input", "talk.w"}, {"talk.wav"}},
      {"chopwave", {"-q"}, {"-quiet"}},
      {"chopwave", {"-max", "t"}, {}},
      {"framedeck", {"-vid"}, {"-video-changes", "-video-window"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.words.back());
    EXPECT_EQ(complete(c.program, c.words), c.offered);
  }
}

TEST(Completion, AnUnknownShellIsAnError) {
  const auto single = runTool("chopwave", {"completion", "fish"});
  EXPECT_EQ(single.status, 2);
  EXPECT_EQ(single.out, "");
  EXPECT_EQ(single.err, "no completion for the shell \"fish\": use bash or zsh\n");
  const auto longForms = runTool("dubcast", {"completion"});
  EXPECT_EQ(longForms.status, 1);
  EXPECT_EQ(longForms.out, "usage: dubcast completion bash|zsh\n");
}

// zsh reads each script, and _arguments (stood in for by a function that
// prints what it was given) receives one entry per option form.
TEST(ZshCompletion, EveryScriptGivesArgumentsItsEntries) {
  if (!base::lookPath("zsh")) GTEST_SKIP() << "zsh is not on the PATH";
  ScratchDir dir;
  // The specs are samples, so further entries don't fail the test. Brackets and colons inside a
  // description are expected with a backslash, because _arguments gives them a meaning of its own.
  const struct {
    const char* program;
    std::vector<std::string> specs;
  } cases[] = {
      {"dubcast",
       {"(-v --vtt)-v+[VTT file to process]:string:_files",
        "(-v --vtt)--vtt=[VTT file to process]:string:_files",
        "(-n --dry-run)-n[Display segments information without processing]",
        "--version[version for dubcast]",
        "(-l --limit)--limit=[Limit number of segments to process (0 for unlimited)]:int: ",
        R"((-s --s3-bucket)-s+[S3 bucket for caching audio segments (defaults to DUBCAST_S3_BUCKET env var) \[untested\]]:string:_files)"}},
      {"transcribe",
       {"-input=[audio file]:string:_files", "-progress[show progress while transcribing]",
        "(-h -help)-help[show the options]"}},
      {"chopwave", {"-max=[maximum segment length]:duration: "}},
      {"cuesmith",
       {R"(-speakers[Take a passage's speaker from its first line, "Name\: text", where each word of Name is capitalised; a passage without one keeps the speaker before it])"}},
      {"framedeck", {"-threshold=[similarity threshold]:float: "}},
      {"cuetranslate",
       {"--to=[Language to translate into, e.g. es]:string:_files",
        "(-q --quiet)-q[Print only warnings, errors and the closing summary line]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string script = std::string(KIT_BUILD_DIR) + "/share/zsh/_" + c.program;
    EXPECT_TRUE(
        kit::testing::readAll(script).starts_with(std::string("#compdef ") + c.program + "\n"));
    const auto run =
        runTool("/usr/bin/env",
                {"zsh", "-fc", "_arguments() { print -rl -- \"$@\" }; source '" + script + "'"},
                {.cwd = dir.path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const bool longForms = kit::testing::takesLongOptions(c.program);
    EXPECT_TRUE(run.out.starts_with("-S\n")) << run.out;
    EXPECT_EQ(run.out.starts_with("-S\n-s\n"), longForms) << "switches stack with long forms only";
    for (const std::string& spec : c.specs) {
      // The newlines on both sides make this match a whole argument; the leading "-S" line ensures
      // that even the first spec has one before it.
      EXPECT_NE(run.out.find("\n" + spec + "\n"), std::string::npos) << spec << "\n" << run.out;
    }
  }
}

}  // namespace
