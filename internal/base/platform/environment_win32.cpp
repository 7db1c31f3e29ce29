#include "internal/base/platform/environment.h"
#include "internal/base/platform/win32.h"

namespace base {

namespace {

// What a Windows program needs to start and to find its folders: the search
// paths, the system's folders, the user's profile and temporary folders, the
// processor's description; and what Wine reads to start a program.
constexpr std::string_view kChildVariables[] = {"PATH",
                                                "PATHEXT",
                                                "SystemRoot",
                                                "SystemDrive",
                                                "windir",
                                                "ComSpec",
                                                "TEMP",
                                                "TMP",
                                                "USERPROFILE",
                                                "HOMEDRIVE",
                                                "HOMEPATH",
                                                "APPDATA",
                                                "LOCALAPPDATA",
                                                "ProgramData",
                                                "ProgramFiles",
                                                "ProgramW6432",
                                                "PUBLIC",
                                                "OS",
                                                "NUMBER_OF_PROCESSORS",
                                                "PROCESSOR_*",
                                                "USERNAME",
                                                "USERDOMAIN",
                                                "COMPUTERNAME",
                                                "WINE*"};

}  // namespace

std::string environmentValue(const std::string& name) {
  const std::wstring wideName = win32::wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD size =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) return "";
    if (size < value.size()) {
      value.resize(size);
      return win32::utf8(value);
    }
    value.resize(size);
  }
}

std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return env;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::string variable = win32::utf8(entry);
    // Names such as "=C:", the current folder of each drive, begin with "=";
    // they are kept, as every program inherits them.
    const std::string name = variable.substr(0, variable.find('=', 1));
    if (name.starts_with('=') || nameAllowed(name, kChildVariables)) env.push_back(variable);
  }
  ::FreeEnvironmentStringsW(block);
  return env;
}

}  // namespace base
