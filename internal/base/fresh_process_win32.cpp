/*
 * Runs a named piece of work in a new instance of the same program, since Windows has no fork. The
 * parent starts the program with the work's name in an environment variable, sends the input
 * through one pipe and reads a tagged answer from another. In the child, serveFreshWork finds that
 * name, reads standard input to its end, runs the work and writes the answer to standard output.
 * The exchange relies on each side closing its pipe ends in time, because the end of data is the
 * only length marker.
 */
#include <algorithm>
#include <cstdio>

#include "internal/base/environment.h"
#include "internal/base/file.h"
#include "internal/base/fresh_process.h"
#include "internal/base/win32.h"
#include "internal/base/windows_command_line.h"

namespace base {
namespace {

using win32::OwnedHandle;
using win32::wide;

// The variable that tells a fresh copy of the program which work to do.
constexpr char kWorkVariable[] = "KIT_FRESH_WORK";

// The child's answer: one byte, then the bytes or the message.
constexpr char kDone = '0';
constexpr char kFailed = '1';

// Reads the handle to its end through a File that borrows it (and does
// not close it).
Result<std::string> readAll(HANDLE handle, const std::string& subject) {
  File file;
  file.path = subject;
  file.native = reinterpret_cast<std::intptr_t>(handle);
  std::string data;
  char buf[1 << 16];
  // The lambda catches the early return of TRY, so that the borrowed handle is always detached
  // from file below.
  Result<std::string> result = [&]() -> Result<std::string> {
    for (;;) {
      const size_t n = TRY(file.read(buf, sizeof buf));
      if (n == 0) return data;
      data.append(buf, n);
    }
  }();
  file.native = -1;
  return result;
}

// Writes all of data through a File that borrows the handle.
Result<void> writeAll(HANDLE handle, std::string_view data, const std::string& subject) {
  File file;
  file.path = subject;
  file.native = reinterpret_cast<std::intptr_t>(handle);
  auto written = file.write(data);
  file.native = -1;
  return written;
}

}  // namespace

Result<std::string> runInFreshProcess(const FreshWork& work, std::string_view input) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // All four ends start inheritable, then the parent's two lose the flag: a child holding a copy
  // of inputWrite would never see its input end.
  OwnedHandle inputRead, inputWrite, answerRead, answerWrite;
  if (!::CreatePipe(&inputRead.handle, &inputWrite.handle, &inheritable, 0) ||
      !::CreatePipe(&answerRead.handle, &answerWrite.handle, &inheritable, 0)) {
    return fail("pipe: " + win32::errorText(::GetLastError()));
  }
  ::SetHandleInformation(inputWrite.handle, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(answerRead.handle, HANDLE_FLAG_INHERIT, 0);

  // The attribute list restricts inheritance to these handles. It keeps a pointer to the vector's
  // storage, so the vector must be complete before the update and outlive CreateProcessW.
  std::vector<HANDLE> inherited{inputRead.handle, answerWrite.handle};
  const HANDLE errorHandle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (errorHandle != nullptr && errorHandle != INVALID_HANDLE_VALUE &&
      ::SetHandleInformation(errorHandle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    inherited.push_back(errorHandle);
  }
  // The first call is expected to fail; it only reports how many bytes the list needs.
  SIZE_T attributesSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
  std::vector<char> attributesBuffer(attributesSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributesBuffer.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributesSize) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                   nullptr)) {
    return fail("start a fresh process: " + win32::errorText(::GetLastError()));
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inputRead.handle;
  startup.StartupInfo.hStdOutput = answerWrite.handle;
  startup.StartupInfo.hStdError = errorHandle;
  startup.lpAttributeList = attributes;

  const std::string program = win32::programPath();
  // CreateProcessW may write to the command line, so it gets a mutable string.
  std::wstring commandLine = wide(windowsCommandLine(program, {}));
  std::wstring environment;
  for (const std::string& variable : childEnvironment()) {
    // An inherited value is skipped so that the variable appears once, with this work's name.
    if (!variable.starts_with(std::string(kWorkVariable) + "="))
      environment += wide(variable) + L'\0';
  }
  environment += wide(std::string(kWorkVariable) + "=" + std::string(work.name)) + L'\0';
  // A second null ends the environment block.
  environment += L'\0';
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                       environment.data(), nullptr, &startup.StartupInfo, &process);
  // Read at once, because the cleanup calls that follow may overwrite the last error.
  const DWORD startError = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  // The parent drops its copies of the child's ends; with answerWrite still open here, readAll
  // would wait forever.
  inputRead = OwnedHandle();
  answerWrite = OwnedHandle();
  if (!started) return fail("start a fresh process: " + win32::errorText(startError));
  const OwnedHandle child(process.hProcess);
  ::CloseHandle(process.hThread);

  // The child reads all of its input before it answers.
  auto sent = writeAll(inputWrite.handle, input, "pipe to child");
  // Closing the pipe is what tells the child that its input is complete.
  inputWrite = OwnedHandle();
  auto answer = readAll(answerRead.handle, "pipe from child");
  ::WaitForSingleObject(child.handle, INFINITE);
  // Starts as a failure, in case the exit code cannot be read.
  DWORD status = 1;
  ::GetExitCodeProcess(child.handle, &status);
  if (!sent) return std::unexpected(sent.error());
  if (!answer) return std::unexpected(answer.error());
  // Even an empty result arrives as one tag byte, so no bytes at all means the child broke off.
  if (status != 0 || answer->empty()) return fail("the child process ended without an answer");
  if ((*answer)[0] == kFailed) return fail(answer->substr(1));
  return answer->substr(1);
}

// Without a value the program carries on as usual; with one, it should exit with it.
std::optional<int> serveFreshWork(std::span<const FreshWork> works) {
  const std::string name = environmentValue(kWorkVariable);
  if (name.empty()) return std::nullopt;
  const auto work = std::ranges::find(works, std::string_view(name), &FreshWork::name);
  if (work == works.end()) return std::nullopt;
  ::SetEnvironmentVariableW(wide(kWorkVariable).c_str(), nullptr);
  const auto input = readAll(::GetStdHandle(STD_INPUT_HANDLE), "standard input");
  if (!input) return 1;
  const auto result = work->run(*input);
  // A failed work still exits with 0, its message carried behind the tag; status 1 is for a failed
  // read or write.
  const std::string answer = result ? kDone + *result : kFailed + result.error().message;
  return writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), answer, "standard output") ? 0 : 1;
}

}  // namespace base
