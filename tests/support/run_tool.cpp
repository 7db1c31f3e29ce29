/*
 * Builds the command, environment and working folder for a program under test, runs it as a child
 * and collects its output and exit status. toolCommand picks the words, toolSetup adds the
 * environment, and runTool spawns the child and reads its pipes until both are closed.
 * runWithErrorOnTerminal wraps the same command in script(1) and goes through runTool again.
 * Whether the Windows programs are run is read from the environment at each call.
 */
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/scratch.h"
#include "tests/support/test_environment.h"
#include "tests/support/wine_run.h"

namespace kit::testing {

std::string binPath(const std::string& program) { return std::string(KIT_BIN_DIR) + "/" + program; }

std::string windowsBinDir() {
  const char* dir = std::getenv("KIT_WINDOWS_BIN_DIR");
  // An unset variable counts as empty; a string must not be built from a null pointer.
  return dir != nullptr ? dir : "";
}

std::string invokedAs(const std::string& program) {
  const std::string dir = windowsBinDir();
  if (dir.empty()) return binPath(program);
  // With the folder /b/win, the program "tool" becomes Z:\b\win\tool.exe.
  std::string path = "Z:" + dir + "/" + program + ".exe";
  std::ranges::replace(path, '/', '\\');
  return path;
}

std::string shownPath(std::string path) {
  return windowsBinDir().empty() ? path : windowsForm(path);
}

std::string pathFromShown(std::string shown) {
  if (windowsBinDir().empty()) return shown;
  if (shown.starts_with("Z:")) shown.erase(0, 2);
  std::ranges::replace(shown, '\\', '/');
  return shown;
}

std::string userTempFolder(const std::string& tmp, const std::string& name) {
  if (!windowsBinDir().empty()) return tmp + "/" + name;
  return tmp + "/" + name + "-" + std::to_string(::getuid());
}

std::string sourcePath(const std::string& relative) {
  return std::string(KIT_SOURCE_DIR) + "/" + relative;
}

// The words: the program's path, after "wine" and the launcher for a
// Windows program, whose arguments name paths in Windows form.
std::vector<std::string> toolCommand(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const ToolOptions& options) {
  const std::string windowsDir = windowsBinDir();
  std::vector<std::string> words;
  // A program given with a slash is run as it stands, its arguments unconverted, even when the
  // Windows programs are under test; /usr/bin/script below relies on this.
  if (program.find('/') != std::string::npos) {
    words = {program};
  } else if (windowsDir.empty()) {
    words = {binPath(program)};
  } else {
    const std::string exe = windowsDir + "/" + program + ".exe";
    words = options.startedByWine ? std::vector<std::string>{"wine", exe} : wineStartWords(exe);
    for (const std::string& arg : args) words.push_back(windowsArgument(arg));
    return words;
  }
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

SpawnSetup toolSetup(const std::string& program, const std::vector<std::string>& args,
                     const ToolOptions& options) {
  SpawnSetup setup;
  setup.argv = toolCommand(program, args, options);
  EnvChanges env = options.machineEnvironment ? EnvChanges{} : isolatedEnvironment();
  // The test's changes come after the isolated values and so win over them; the launcher's step
  // below then works on the result.
  for (const auto& [name, value] : options.env) env[name] = value;
  if (!windowsBinDir().empty()) moveUserFoldersToTheLauncher(env);
  setup.env = environmentWith(env);
  setup.cwd = options.cwd;
  return setup;
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options) {
  int outPipe[2], errPipe[2], inPipe[2];
  // Close-on-exec keeps the spare pipe ends out of the started program. A child that held the
  // write end of its own input would never see that input end.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
      ::pipe2(inPipe, O_CLOEXEC) != 0) {
    std::abort();
  }
  SpawnSetup setup = toolSetup(program, args, options);
  setup.in = inPipe[0];
  setup.out = outPipe[1];
  setup.err = errPipe[1];
  // The parent then closes its copies of the child's ends; while it held a write end, the read
  // loop below would never reach the end of the output.
  const Spawned spawned = spawnChild(setup);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(inPipe[0]);
  if (spawned.error != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::close(inPipe[1]);
    return ToolRun{127, "",
                   "cannot start " + setup.argv.front() + ": " + std::strerror(spawned.error)};
  }
  // The input is closed afterwards even when there is no text, so a child that reads it meets the
  // end instead of waiting.
  if (!options.stdinText.empty()) {
    const ssize_t n = ::write(inPipe[1], options.stdinText.data(), options.stdinText.size());
    (void)n;
  }
  ::close(inPipe[1]);

  ToolRun run;
  // Both pipes are watched together: reading one to its end first could block for good once the
  // child had filled the other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buf[1 << 16];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips a negative descriptor, so the finished pipe no longer wakes the loop while
        // the other is still read.
        fds[i].fd = -1;
        open--;
      }
    }
  }
  int status = 0;
  ::waitpid(spawned.pid, &status, 0);
  run.status = exitStatusOf(status);
  return run;
}

namespace {

std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so they are closed, an escaped quote is
  // added and they open again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ToolRun runWithErrorOnTerminal(const std::string& program, const std::vector<std::string>& args,
                               const ToolOptions& options) {
  std::string outFile = std::filesystem::temp_directory_path() / "kit-terminal-out-XXXXXX";
  // mkstemp writes the real name over the X's and creates the file; the shell opens it again by
  // that name.
  const int fd = ::mkstemp(outFile.data());
  if (fd < 0) std::abort();
  ::close(fd);
  // With exec the program takes the shell's place, so script sees the program's own end.
  std::string command = "exec";
  for (const std::string& word : toolCommand(program, args, options)) {
    command += ' ' + shellQuoted(word);
  }
  command += " >" + shellQuoted(outFile);
  ToolOptions withShell = options;
  // script runs its command with $SHELL, and the quoting above is written for sh.
  withShell.env["SHELL"] = "/bin/sh";
  ToolRun run = runTool("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, withShell);
  std::string terminal;
  for (size_t i = 0; i < run.out.size(); i++) {
    // The terminal turns "\n" into "\r\n", which is undone here; a lone "\r" stays, since
    // lastScreenLine needs it.
    if (run.out[i] == '\r' && i + 1 < run.out.size() && run.out[i + 1] == '\n') continue;
    terminal += run.out[i];
  }
  // What script itself wrote to its standard error follows the terminal's text.
  run.err = run.err.empty() ? terminal : terminal + run.err;
  run.out = readAll(outFile);
  ::unlink(outFile.c_str());
  return run;
}

std::string lastScreenLine(const std::string& text) {
  // Without a newline, npos + 1 wraps to 0 and the whole text is the last line.
  const std::string lastLine = text.substr(text.rfind('\n') + 1);
  std::string line;
  size_t column = 0;
  for (const char c : lastLine) {
    if (c == '\r') {
      // Going back erases nothing: "100%" followed by "\r5%" leaves "5%0%".
      column = 0;
      continue;
    }
    if (column < line.size()) {
      line[column] = c;
    } else {
      line += c;
    }
    column++;
  }
  // Trailing spaces cannot be seen, so a line blanked out with spaces comes back empty.
  const size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

}  // namespace kit::testing
