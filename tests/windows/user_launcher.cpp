// launch.exe PROGRAM [ARGUMENT...]: starts a Windows program of the tests
// as a user whose profile, temporary folder and PATH are the test's own,
// waits for it and exits with its status. Wine sets USERPROFILE, TEMP and
// TMP of the first program it starts from its prefix, shared by every
// test; a program started by another gets the environment it is given.
// The test's folders come in KIT_USER_PROFILE, KIT_USER_TEMP and
// KIT_USER_PATH, which the program does not see.
#include <windows.h>

#include <string>

namespace {

// The variable's value, removed from this process's environment.
std::wstring takeVariable(const wchar_t* name) {
  std::wstring value(32767, L'\0');
  const DWORD size = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  SetEnvironmentVariableW(name, nullptr);
  value.resize(size);
  return value;
}

// The command line after its first word (this program's name), as the
// shell gave it: the program's own command line, with its name first.
std::wstring commandLineAfterFirstWord() {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    line++;
    while (*line != L'\0' && *line != L'"') line++;
    if (*line == L'"') line++;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') line++;
  }
  while (*line == L' ' || *line == L'\t') line++;
  return line;
}

}  // namespace

int wmain() {
  const std::wstring profile = takeVariable(L"KIT_USER_PROFILE");
  const std::wstring temp = takeVariable(L"KIT_USER_TEMP");
  const std::wstring path = takeVariable(L"KIT_USER_PATH");
  if (!profile.empty()) SetEnvironmentVariableW(L"USERPROFILE", profile.c_str());
  if (!temp.empty()) {
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    SetEnvironmentVariableW(L"TMP", temp.c_str());
  }
  if (!path.empty()) SetEnvironmentVariableW(L"PATH", path.c_str());

  std::wstring command = commandLineAfterFirstWord();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
