#include "tests/support/wine_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kit::testing {
namespace {

const std::string standInDir = KIT_WINDOWS_STAND_IN_DIR;

// The value a variable has for the program: the test's change, else this
// process's own.
std::string valueFor(const EnvChanges& env, const std::string& name) {
  if (const auto found = env.find(name); found != env.end()) return found->second.value_or("");
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

// The folder of stand-ins for the converters in folder, made when first
// asked for, or nothing when folder holds none: ffmpeg.exe there runs
// folder/ffmpeg.
std::string standInsFor(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string mirror = standInDir + "/on-path" + folder;
  bool any = false;
  for (const char* converter : {"ffmpeg", "ffprobe"}) {
    const std::string program = folder + "/" + converter;
    if (::access(program.c_str(), X_OK) != 0) continue;
    std::error_code error;
    fs::create_directories(mirror, error);
    // Tests make the same links at once: a link already there is the same.
    fs::create_symlink(program, mirror + "/" + converter, error);
    fs::create_symlink(standInDir + "/converter.exe", mirror + "/" + converter + ".exe", error);
    any = true;
  }
  return any ? mirror : "";
}

std::string windowsPath(const std::string& unixPath) {
  std::string path;
  size_t start = 0;
  while (start <= unixPath.size()) {
    size_t end = unixPath.find(':', start);
    if (end == std::string::npos) end = unixPath.size();
    const std::string folder = unixPath.substr(start, end - start);
    if (folder.starts_with("/")) {
      const std::string standIns = standInsFor(folder);
      if (!path.empty()) path += ';';
      path += windowsForm(standIns.empty() ? folder : standIns);
    }
    start = end + 1;
  }
  return path;
}

}  // namespace

std::string windowsForm(const std::string& path) {
  std::string out = path.starts_with("/") ? "Z:" + path : path;
  std::ranges::replace(out, '/', '\\');
  return out;
}

std::vector<std::string> wineStartWords(const std::string& exe) {
  return {"wine", standInDir + "/launch.exe", windowsForm(exe)};
}

std::string windowsArgument(const std::string& arg) {
  const size_t equals = arg.find('=');
  if (arg.starts_with("-") && equals != std::string::npos && arg[equals + 1] == '/') {
    return arg.substr(0, equals + 1) + windowsForm(arg.substr(equals + 1));
  }
  return arg.starts_with("/") ? windowsForm(arg) : arg;
}

void moveUserFoldersToTheLauncher(EnvChanges& env) {
  env["KIT_USER_PROFILE"] = windowsForm(valueFor(env, "HOME"));
  env["KIT_USER_TEMP"] = windowsForm(valueFor(env, "TMPDIR"));
  env["KIT_USER_PATH"] = windowsPath(valueFor(env, "PATH"));
  for (const char* name : {"HOME", "TMPDIR"}) {
    const char* own = std::getenv(name);
    env[name] = own != nullptr ? std::optional<std::string>(own) : std::nullopt;
  }
}

}  // namespace kit::testing
