// Runs a built program as a user would and collects what it printed.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kit::testing {

struct ToolRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct ToolOptions {
  std::string cwd;  // empty: the test's own working folder
  // What the test adds to the isolated environment (isolatedEnvironment):
  // a value sets the variable, nullopt removes it.
  EnvChanges env;
  std::string stdinText;
  // The machine's own environment in place of the isolated one, for a run
  // that needs the machine's home or caches (a whole build).
  bool machineEnvironment = false;
  // Under Wine: started by Wine itself rather than through the launcher,
  // alone on its console as a double click starts it, in Wine's own user
  // folders.
  bool startedByWine = false;
};

// The path of a built program (the folder the build puts them in).
std::string binPath(const std::string& program);

// The folder of the Windows programs when the tests run them under Wine
// (KIT_WINDOWS_BIN_DIR, set by make test-windows); empty when they run the
// programs of this build.
std::string windowsBinDir();

// Skips a test that cannot run against the Windows programs under Wine,
// saying why in one line.
#define KIT_SKIP_UNDER_WINE(why) \
  if (!kit::testing::windowsBinDir().empty()) GTEST_SKIP() << "not under Wine: " why

// A path as the program under test prints it once it has joined it: with
// backslashes for the Windows programs, an absolute one on Wine's drive Z:.
std::string shownPath(std::string path);

// A path a program under test printed, as this machine names it: from
// Windows form back to a Linux path under Wine.
std::string pathFromShown(std::string shown);

// The folder of the user's own that a program makes in the temporary
// folder tmp for name: name-<uid> on Linux; name alone on Windows, whose
// temporary folder is the user's.
std::string userTempFolder(const std::string& tmp, const std::string& name);

// The words that run program with args as runTool does (toolSetup), for a
// shell command of a test.
std::vector<std::string> toolCommand(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const ToolOptions& options = {});

// The name that a built program is invoked by, as it sees it (what its
// usage text shows): the path runTool starts it by, in Windows form under
// Wine.
std::string invokedAs(const std::string& program);

// A path below the source tree.
std::string sourcePath(const std::string& relative);

// How runTool starts program (a path, or a name looked up in the build's
// program folder) with args: argv[0] is the program's path as given, and a
// built program's name runs its Windows .exe under Wine when windowsBinDir()
// is set, through the launcher that gives it the test's HOME, TMPDIR and
// PATH as its user's folders (wine_run.h); the environment is the isolated
// one with the options' changes.
// For a run in the background (BackgroundRun).
SpawnSetup toolSetup(const std::string& program, const std::vector<std::string>& args,
                     const ToolOptions& options = {});

// Runs program as toolSetup says and collects what it printed.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options = {});

// Runs program as runTool does, but with its standard error on a pseudo-
// terminal (made by script(1)): err is what the terminal received, its line
// ends back to "\n", and out what went to standard output, a file.
ToolRun runWithErrorOnTerminal(const std::string& program, const std::vector<std::string>& args,
                               const ToolOptions& options = {});

// What a terminal shows on its last line after text: each carriage return
// starts the line again, later characters covering earlier ones.
std::string lastScreenLine(const std::string& text);

}  // namespace kit::testing
