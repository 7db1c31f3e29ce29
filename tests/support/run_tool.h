// Runs a built program as a user would and collects what it printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kit::testing {

struct ToolRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct ToolOptions {
  std::string cwd;  // empty: the test's own working folder
  // Environment changes: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> env;
  std::string stdinText;
};

// The path of a built program (the folder the build puts them in).
std::string binPath(const std::string& program);

// A path below the source tree.
std::string sourcePath(const std::string& relative);

// Runs program (a path, or a name looked up in the build's program folder)
// with args; argv[0] is the program's path as given.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options = {});

}  // namespace kit::testing
