#include "internal/base/platform/process.h"

#include <algorithm>
#include <string_view>

#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/environment.h"
#include "internal/base/platform/spawn_win32.h"
#include "internal/base/platform/win32.h"
#include "internal/base/platform/windows_command_line.h"

namespace base {
namespace {

using win32::OwnedHandle;
using win32::wide;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool isProgramFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The extensions that make a file a program, from PATHEXT. Batch files are
// left out: cmd.exe reads their arguments as its own command line, where no
// quoting keeps a file name from being taken for a command.
std::vector<std::string> programExtensions() {
  std::string pathext = environmentValue("PATHEXT");
  if (pathext.empty()) pathext = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> extensions;
  std::string_view rest = pathext;
  while (!rest.empty()) {
    const size_t semicolon = std::min(rest.find(';'), rest.size());
    const std::string extension = upper(rest.substr(0, semicolon));
    rest.remove_prefix(std::min(semicolon + 1, rest.size()));
    if (extension.starts_with('.') && extension != ".BAT" && extension != ".CMD") {
      extensions.push_back(extension);
    }
  }
  return extensions;
}

// The program that path names: path itself when its extension is one of
// extensions, else path with the first extension that names a file.
std::string findProgram(const std::string& path, const std::vector<std::string>& extensions) {
  const size_t separator = lastSeparator(path);
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator) &&
      std::ranges::find(extensions, upper(path.substr(dot))) != extensions.end() &&
      isProgramFile(path)) {
    return path;
  }
  for (const std::string& extension : extensions) {
    if (isProgramFile(path + extension)) return path + extension;
  }
  return "";
}

// The environment block of CreateProcessW: the variables children get, each
// "NAME=value" of overrides in place of its name's own; every entry ended by
// a NUL, and one more NUL at the end.
std::wstring environmentBlock(const std::vector<std::string>& overrides) {
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::wstring block;
  for (const std::string& variable : childEnvironment()) {
    const bool overridden = std::ranges::any_of(
        overrides, [&](const std::string& entry) { return nameOf(entry) == nameOf(variable); });
    if (!overridden) block += wide(variable) + L'\0';
  }
  for (const std::string& entry : overrides) block += wide(entry) + L'\0';
  block += L'\0';
  return block;
}

// Sets the handle up to be inherited by children (only those that list it).
bool makeInheritable(HANDLE handle) {
  return ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
}

// The job every child joins: a job killed when its last handle closes, and
// this one is never closed before the process ends, however it ends, so no
// child outlives the program. Null when the system gives none.
HANDLE childrenJob() {
  static const HANDLE job = [] {
    const HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

}  // namespace

Result<std::string> lookPath(const std::string& name) {
  auto notFound = [&] {
    return fail("exec: " + quote(name) + ": executable file not found in $PATH");
  };
  const std::vector<std::string> extensions = programExtensions();
  // A name with a folder or a drive is taken as it stands; a bare name is
  // looked up in PATH alone, never in the current folder.
  if (std::ranges::any_of(name, [](char c) { return isPathSeparator(c) || c == ':'; })) {
    std::string program = findProgram(name, extensions);
    if (program.empty()) return notFound();
    return program;
  }
  const std::string path = environmentValue("PATH");
  std::string_view folders = path;
  while (!folders.empty()) {
    const size_t semicolon = std::min(folders.find(';'), folders.size());
    std::string folder(folders.substr(0, semicolon));
    folders.remove_prefix(std::min(semicolon + 1, folders.size()));
    std::erase(folder, '"');
    if (folder.empty()) continue;
    std::string program = findProgram(joinPath(folder, name), extensions);
    if (!program.empty()) return program;
  }
  return notFound();
}

Result<OwnedHandle> createChildProcess(const std::string& path,
                                       const std::vector<std::string>& args, ChildHandles handles,
                                       const std::vector<std::string>& overrides) {
  std::vector<HANDLE> inherited;
  for (const HANDLE handle : {handles.input, handles.output, handles.error}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        std::ranges::find(inherited, handle) == inherited.end() && makeInheritable(handle)) {
      inherited.push_back(handle);
    }
  }
  SIZE_T attributesSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
  std::vector<char> attributesBuffer(attributesSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributesBuffer.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributesSize) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                   nullptr)) {
    return fail(win32::errorText(::GetLastError()));
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.output;
  startup.StartupInfo.hStdError = handles.error;
  startup.lpAttributeList = attributes;

  std::wstring commandLine = wide(windowsCommandLine(path, args));
  std::wstring environment = environmentBlock(overrides);
  PROCESS_INFORMATION process{};
  // Started suspended, so that it runs nothing before it is in the job.
  const BOOL started =
      ::CreateProcessW(wide(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED,
                       environment.data(), nullptr, &startup.StartupInfo, &process);
  const DWORD startError = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(win32::errorText(startError));
  if (const HANDLE job = childrenJob(); job != nullptr) {
    ::AssignProcessToJobObject(job, process.hProcess);
  }
  ::ResumeThread(process.hThread);
  ::CloseHandle(process.hThread);
  return OwnedHandle(process.hProcess);
}

Result<OwnedHandle> startChild(const std::string& path, const std::vector<std::string>& args,
                               HANDLE outputHandle, HANDLE errorHandle) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const OwnedHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!input.valid()) return fail("open NUL: " + win32::errorText(::GetLastError()));
  auto child = createChildProcess(path, args, {input.handle, outputHandle, errorHandle}, {});
  if (!child) return fail("fork/exec " + path + ": " + child.error().message);
  return child;
}

std::optional<Error> waitForChild(HANDLE process) {
  if (::WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
    return Error{"wait: " + win32::errorText(::GetLastError())};
  }
  DWORD status = 0;
  if (!::GetExitCodeProcess(process, &status)) {
    return Error{"wait: " + win32::errorText(::GetLastError())};
  }
  if (status != 0) return Error{"exit status " + std::to_string(status)};
  return std::nullopt;
}

ChildRun runProgram(const std::string& path, const std::vector<std::string>& args,
                    ChildOutput output) {
  ChildRun run;
  OwnedHandle readEnd;
  OwnedHandle writeEnd;
  HANDLE outputHandle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE errorHandle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (output == ChildOutput::Capture) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&readEnd.handle, &writeEnd.handle, &inheritable, 0)) {
      run.error = Error{"pipe: " + win32::errorText(::GetLastError())};
      return run;
    }
    ::SetHandleInformation(readEnd.handle, HANDLE_FLAG_INHERIT, 0);
    outputHandle = errorHandle = writeEnd.handle;
  }
  auto child = startChild(path, args, outputHandle, errorHandle);
  writeEnd = OwnedHandle();  // the child holds its own copy
  if (!child) {
    run.error = child.error();
    return run;
  }
  if (output == ChildOutput::Capture) {
    char buf[1 << 14];
    DWORD n = 0;
    while (::ReadFile(readEnd.handle, buf, sizeof buf, &n, nullptr) && n > 0) {
      run.output.append(buf, n);
    }
  }
  run.error = waitForChild(child->handle);
  return run;
}

}  // namespace base
