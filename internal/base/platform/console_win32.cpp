// windows.h (through win32.h) first: shellapi.h needs its types.
#include "internal/base/platform/win32.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "internal/base/platform/console.h"

namespace base {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wideArgs = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wideArgs == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; i++) args.push_back(win32::utf8(wideArgs[i]));
  ::LocalFree(wideArgs);
  return args;
}

void setUpStandardStreams() {
  ::SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// A console that only this process is attached to was made for it: the
// desktop shell started it, not a command prompt.
bool startedByDoubleClick() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace base
