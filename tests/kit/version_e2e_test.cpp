// Every program names itself, the kit's version and the source revision it
// was built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/kit/help_options.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;

// 12 hex digits, with "-dirty" when built from changed files.
bool isGitRevision(const std::string& text) {
  // Without a dash find gives npos and the hash is the whole text. "0123456789ab-dirty" splits
  // into 12 digits and "-dirty", while "0123456789ab-x" fails the last condition. The size is
  // checked first, so substr(12) stays in range.
  const std::string hash = text.substr(0, text.find('-'));
  return hash.size() == 12 &&
         std::ranges::all_of(hash, [](char c) { return std::isxdigit(c) != 0; }) &&
         (hash.size() == text.size() || text.substr(12) == "-dirty");
}

TEST(Version, EveryProgramPrintsItsNameVersionAndRevision) {
  // The revision expected below depends on this. A .git that is a file, as in a linked worktree,
  // counts too.
  const bool fromGit = std::filesystem::exists(kit::testing::sourcePath(".git"));
  const std::pair<const char*, const char*> programs[] = {
      {"dubcast", "--version"},     {"transcribe", "-version"}, {"chopwave", "-version"},
      {"cuesmith", "-version"},     {"framedeck", "--version"}, {"cuetranslate", "--version"},
      {"dubcatalogue", "--version"}};
  for (const auto& [program, option] : programs) {
    if (!kit::testing::amongThePrograms(program)) continue;
    SCOPED_TRACE(program);
    const auto run = runTool(program, {option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string prefix = std::string(program) + " " KIT_VERSION " (revision ";
    // An assertion and not an expectation, because the cut below relies on both ends being there.
    // In "dubcast 1.2.3 (revision unknown)\n" it takes off the prefix and the 2 characters ")\n",
    // which leaves "unknown".
    ASSERT_TRUE(run.out.starts_with(prefix) && run.out.ends_with(")\n")) << run.out;
    const std::string revision = run.out.substr(prefix.size(), run.out.size() - prefix.size() - 2);
    if (fromGit) {
      EXPECT_TRUE(isGitRevision(revision)) << revision;
    } else {
      EXPECT_EQ(revision, "unknown");
    }
  }
}

// The build's step that reads the revision: a git tree's commit, "unknown"
// outside one.
TEST(Version, TheRevisionComesFromGitOrIsUnknown) {
  ScratchDir dir;
  // Runs the script by itself with cmake -P, which needs no configured build. The calls share one
  // output path, so the later ones find the header of the one before already in place.
  const auto revisionOf = [&](const std::string& tree) {
    const auto run =
        runTool("/usr/bin/env",
                {"cmake", "-DSOURCE_DIR=" + tree, "-DOUTPUT=" + dir.file("revision.h"),
                 "-DVERSION=1.2.3", "-P", kit::testing::sourcePath("cmake/revision.cmake")});
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.read("revision.h");
  };
  std::filesystem::create_directory(dir.file("plain"));
  const std::string plain = revisionOf(dir.file("plain"));
  EXPECT_NE(plain.find("#define KIT_VERSION \"1.2.3\"\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("#define KIT_REVISION \"unknown\"\n"), std::string::npos) << plain;

  const std::string tree = dir.file("tree");
  std::filesystem::create_directory(tree);
  dir.write("tree/a.txt", "a\n");
  // The identity comes from the environment, so the commit works on a machine where git has no
  // user configured.
  const kit::testing::ToolOptions inTree{.cwd = tree,
                                         .env = {{"GIT_AUTHOR_NAME", "a"},
                                                 {"GIT_AUTHOR_EMAIL", "a@example.org"},
                                                 {"GIT_COMMITTER_NAME", "a"},
                                                 {"GIT_COMMITTER_EMAIL", "a@example.org"}}};
  // Each step needs the one before it, so the first failure ends the test.
  for (const std::vector<std::string>& git :
       {std::vector<std::string>{"init", "-q"}, {"add", "a.txt"}, {"commit", "-qm", "a"}}) {
    std::vector<std::string> args{"git"};
    args.insert(args.end(), git.begin(), git.end());
    ASSERT_EQ(runTool("/usr/bin/env", args, inTree).status, 0);
  }
  // The output ends in a newline, so the first 12 characters are taken wherever the hash is
  // compared.
  const auto head = runTool("/usr/bin/env", {"git", "rev-parse", "--short=12", "HEAD"}, inTree);
  ASSERT_EQ(head.status, 0);
  EXPECT_NE(revisionOf(tree).find("#define KIT_REVISION \"" + head.out.substr(0, 12) + "\"\n"),
            std::string::npos);
  // Changing a tracked file leaves HEAD where it was, so the same hash is expected, now with the
  // suffix.
  dir.write("tree/a.txt", "changed\n");
  EXPECT_NE(
      revisionOf(tree).find("#define KIT_REVISION \"" + head.out.substr(0, 12) + "-dirty\"\n"),
      std::string::npos);
}

}  // namespace
