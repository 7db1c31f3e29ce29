/*
 * Runs work in a fresh process by starting this same program again, with an environment variable
 * that names the work. The parent sends the input through one pipe and reads the answer from
 * another. In the child, serveFreshWork finds the work by name, clears the variable so that
 * processes started later don't inherit it, reads the input to its end and answers. Each side
 * learns that the other has finished from the end of the pipe, so the order in which handles are
 * closed matters.
 */
#include <algorithm>
#include <utility>

#include "internal/base/platform/environment.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/fresh_process.h"
#include "internal/base/platform/spawn_win32.h"
#include "internal/base/platform/win32.h"

namespace base {
namespace {

using win32::OwnedHandle;
using win32::wide;

// The variable that tells a fresh copy of the program which work to do.
constexpr char kWorkVariable[] = "KIT_FRESH_WORK";

// The child's answer: one byte, then the bytes or the message.
constexpr char kDone = '0';
// A result "abc" travels as "0abc" and an error "bad" as "1bad". An empty result is still one byte
// long, which sets it apart from a child that died silently.
constexpr char kFailed = '1';

// Reads the handle to its end through a File that borrows it (and does
// not close it).
Result<std::string> readAll(HANDLE handle, const std::string& subject) {
  File file;
  file.path = subject;
  file.native = reinterpret_cast<std::intptr_t>(handle);
  std::string data;
  char buf[1 << 16];
  // TRY returns early on an error. Inside the lambda it leaves only the lambda, so the handle is
  // always taken back from file before file is destroyed.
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
  OwnedHandle inputRead, inputWrite, answerRead, answerWrite;
  if (!::CreatePipe(&inputRead.handle, &inputWrite.handle, &inheritable, 0) ||
      !::CreatePipe(&answerRead.handle, &answerWrite.handle, &inheritable, 0)) {
    return fail("pipe: " + win32::errorText(::GetLastError()));
  }
  ::SetHandleInformation(inputWrite.handle, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(answerRead.handle, HANDLE_FLAG_INHERIT, 0);

  auto started =
      createChildProcess(win32::programPath(), {},
                         {inputRead.handle, answerWrite.handle, ::GetStdHandle(STD_ERROR_HANDLE)},
                         {std::string(kWorkVariable) + "=" + std::string(work.name)});
  // The parent drops its copies of the child's ends. If it kept answerWrite, reading the answer
  // would never reach an end, even after the child has gone.
  inputRead = OwnedHandle();
  answerWrite = OwnedHandle();
  if (!started) return fail("start a fresh process: " + started.error().message);
  const OwnedHandle child = std::move(*started);

  // The child reads all of its input before it answers.
  auto sent = writeAll(inputWrite.handle, input, "pipe to child");
  // Closing this end is what tells the child that its input is complete. Without it the child
  // would wait for more input while the parent waits for the answer.
  inputWrite = OwnedHandle();
  auto answer = readAll(answerRead.handle, "pipe from child");
  // Waits only after the answer is read: a child with more to write than the pipe holds could not
  // end before that.
  const auto childFailed = waitForChild(child.handle);
  if (!sent) return std::unexpected(sent.error());
  if (!answer) return std::unexpected(answer.error());
  if (childFailed || answer->empty()) return fail("the child process ended without an answer");
  if ((*answer)[0] == kFailed) return fail(answer->substr(1));
  return answer->substr(1);
}

std::optional<int> serveFreshWork(std::span<const FreshWork> works) {
  const std::string name = environmentValue(kWorkVariable);
  if (name.empty()) return std::nullopt;
  const auto work = std::ranges::find(works, std::string_view(name), &FreshWork::name);
  // An unknown name counts as an ordinary start, and main goes on.
  if (work == works.end()) return std::nullopt;
  ::SetEnvironmentVariableW(wide(kWorkVariable).c_str(), nullptr);
  const auto input = readAll(::GetStdHandle(STD_INPUT_HANDLE), "standard input");
  if (!input) return 1;
  const auto result = work->run(*input);
  const std::string answer = result ? kDone + *result : kFailed + result.error().message;
  // Work that fails still exits with 0, since its error is in the answer; 1 means that the answer
  // could not be delivered.
  return writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), answer, "standard output") ? 0 : 1;
}

}  // namespace base
