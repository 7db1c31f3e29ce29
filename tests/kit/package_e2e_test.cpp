// `make package` as a user runs it: a .deb of the release build holding the
// programs, manual pages, completions and the example, with dependencies on
// the shared libraries the programs link.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "internal/base/platform/process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::sourcePath;

// Each name stands for a binary, a manual page and two completion files in the package. A name
// that starts with "dub" must answer --version, the others -version.
const char* const kPrograms[] = {"dubcast",  "dubcatalogue", "transcribe",
                                 "chopwave", "cuesmith",     "framedeck"};

// Goes through env so that the first word, a bare name, is looked up on the PATH. That word must
// hold no "=", or env would take it as a variable to set.
kit::testing::ToolRun tool(const std::vector<std::string>& words,
                           const kit::testing::ToolOptions& options = {}) {
  return runTool("/usr/bin/env", words, options);
}

// The installed files of each program below a prefix, as paths relative to
// the root.
std::vector<std::string> installedFiles(const std::string& prefix, const std::string& zshDir) {
  std::vector<std::string> files;
  for (const char* program : kPrograms) {
    files.push_back(fmt::format("{}/bin/{}", prefix, program));
    files.push_back(fmt::format("{}/share/man/man1/{}.1", prefix, program));
    files.push_back(fmt::format("{}/share/bash-completion/completions/{}", prefix, program));
    // zsh looks for completion functions in files named with a leading underscore, so dubcast
    // below "./usr" gives "./usr/share/zsh/vendor-completions/_dubcast".
    files.push_back(fmt::format("{}/share/{}/_{}", prefix, zshDir, program));
  }
  // The example belongs to the package and not to a program, so it is added once: 6 programs with
  // 4 files each and these 2 make 26 paths.
  for (const char* example : {"talk.vtt", "talk.txt"}) {
    files.push_back(fmt::format("{}/share/doc/dubbing-kit/examples/{}", prefix, example));
  }
  return files;
}

TEST(Package, MakePackageBuildsADebOfTheReleaseBuild) {
  for (const char* needed : {"make", "dpkg-deb", "dpkg-shlibdeps", "man"}) {
    if (!base::lookPath(needed)) GTEST_SKIP() << needed << " is not on the PATH";
  }
  // A whole build, with the machine's compiler cache.
  const auto made =
      tool({"make", "-C", sourcePath(""), "package"},
           {.env = {{"CMAKE_BUILD_PARALLEL_LEVEL", "2"}}, .machineEnvironment = true});
  // All that follows reads what this build leaves in build/package, so a failure ends the test
  // here.
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const auto arch = tool({"dpkg", "--print-architecture"});
  // dpkg prints the architecture with a newline, which is cut off: "amd64\n" gives a name ending
  // in "_amd64.deb".
  const std::string deb = sourcePath("build/package/dubbing-kit_" KIT_VERSION "_") +
                          arch.out.substr(0, arch.out.find('\n')) + ".deb";

  const auto listing = tool({"dpkg-deb", "-c", deb});
  ASSERT_EQ(listing.status, 0) << listing.err;
  for (const std::string& file : installedFiles("./usr", "zsh/vendor-completions")) {
    // The path ends its line of the listing. The space before it and the newline after it keep a
    // longer path, such as one with a suffix, from passing for it.
    EXPECT_NE(listing.out.find(" " + file + "\n"), std::string::npos) << file << "\n"
                                                                      << listing.out;
  }

  const auto info = tool({"dpkg-deb", "-I", deb});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find(" Package: dubbing-kit\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" Version: " KIT_VERSION "\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" Recommends: ffmpeg\n"), std::string::npos) << info.out;
  // dpkg-deb indents the control fields by one space. Searching with that space keeps a
  // "Pre-Depends: " line from matching, and the cut at the line's end keeps names in other fields
  // out of the check.
  const size_t depends = info.out.find(" Depends: ");
  ASSERT_NE(depends, std::string::npos) << info.out;
  const std::string dependencies = info.out.substr(depends, info.out.find('\n', depends) - depends);
  for (const char* library : {"libc6", "libcurl4", "libespeak-ng1", "libmpg123-0", "libspng0",
                              "librubberband2", "libfmt9"}) {
    // Names match as substrings, so a package name with a suffix, such as libcurl4t64, passes as
    // well.
    EXPECT_NE(dependencies.find(library), std::string::npos) << library << ": " << dependencies;
  }
  // The release build, not the sanitized one.
  EXPECT_EQ(dependencies.find("libasan"), std::string::npos) << dependencies;

  // Unpacked into a root of its own, the programs run and the pages render.
  ScratchDir root;
  // Extracting with -x runs no maintainer scripts and leaves the machine's package database alone.
  ASSERT_EQ(tool({"dpkg-deb", "-x", deb, root.path}).status, 0);
  for (const std::string program : kPrograms) {
    SCOPED_TRACE(program);
    const auto version = runTool(root.file("usr/bin/" + program),
                                 {program.starts_with("dub") ? "--version" : "-version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with(program + " " KIT_VERSION " (revision ")) << version.out;
    // With cat as the pager the rendered page goes straight to the captured output and waits for
    // no key.
    const auto page = tool({"man", "-l", root.file("usr/share/man/man1/" + program + ".1")},
                           {.env = {{"MANPAGER", "cat"}, {"PAGER", "cat"}}});
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_NE(page.out.find("EXAMPLES"), std::string::npos) << page.out;
  }

  // The same build installs below any prefix, staged below DESTDIR.
  ScratchDir stage;
  // DESTDIR is put before the prefix, so dubcast lands in stage.path + "/opt/kit/bin/dubcast" and
  // the machine's own /opt stays untouched.
  const auto installed =
      tool({"cmake", "--install", sourcePath("build/package"), "--prefix", "/opt/kit"},
           {.env = {{"DESTDIR", stage.path}}});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  for (const std::string& file : installedFiles("/opt/kit", "zsh/vendor-completions")) {
    // The strings are joined with + because file is absolute: the / operator of
    // std::filesystem::path would drop the stage directory.
    EXPECT_TRUE(std::filesystem::exists(stage.path + file)) << file;
  }
}

}  // namespace
