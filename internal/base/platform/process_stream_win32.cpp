#include "internal/base/platform/process_stream.h"

#include <utility>

#include "internal/base/platform/folders.h"
#include "internal/base/platform/process_stream_side.h"
#include "internal/base/platform/spawn_win32.h"
#include "internal/base/platform/win32.h"

namespace base {
namespace {

using win32::OwnedHandle;

File fileOf(HANDLE handle, std::string name) {
  File file;
  file.native = reinterpret_cast<std::intptr_t>(handle);
  file.path = std::move(name);
  return file;
}

HANDLE handleOf(const File& file) { return reinterpret_cast<HANDLE>(file.native); }

// A file that goes when its last handle closes, the child's copy included,
// so a killed process leaves at most a file the system removes; in the
// temporary folder under a name no other file has.
Result<File> unnamedFile() {
  const std::string folder = tempFolder();
  const std::wstring wideFolder = win32::wide(folder);
  wchar_t name[MAX_PATH + 1];
  if (::GetTempFileNameW(wideFolder.c_str(), L"err", 0, name) == 0) {
    return fail("create a temporary file in " + folder + ": " + win32::errorText(::GetLastError()));
  }
  // GetTempFileNameW made the file to keep the name; it is opened again to
  // be removed on close.
  const HANDLE handle = ::CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(name);
    return fail("create a temporary file in " + folder + ": " + win32::errorText(error));
  }
  return fileOf(handle, "standard error");
}

OwnedHandle takeProcess(ProcessStream& stream) {
  return OwnedHandle(reinterpret_cast<HANDLE>(std::exchange(stream.process, -1)));
}

}  // namespace

void stopProcessStream(ProcessStream& stream) {
  if (stream.process == -1) return;
  stream.output = File();
  const OwnedHandle child = takeProcess(stream);
  ::TerminateProcess(child.handle, 1);
  ::WaitForSingleObject(child.handle, INFINITE);
}

Result<ProcessStream> startProcessStream(const std::string& path,
                                         const std::vector<std::string>& args) {
  ProcessStream stream;
  stream.errors = TRY(unnamedFile());
  HANDLE readEnd = nullptr;
  HANDLE writeHandle = nullptr;
  if (!::CreatePipe(&readEnd, &writeHandle, nullptr, 0)) {
    return fail("pipe: " + win32::errorText(::GetLastError()));
  }
  stream.output = fileOf(readEnd, path + " output");
  const OwnedHandle writeEnd(writeHandle);  // the child holds its own copy
  OwnedHandle child = TRY(startChild(path, args, writeEnd.handle, handleOf(stream.errors)));
  stream.process = reinterpret_cast<std::intptr_t>(std::exchange(child.handle, nullptr));
  return stream;
}

ChildRun finishProcessStream(ProcessStream& stream) {
  ChildRun run;
  if (stream.process == -1) return run;
  stream.output = File();
  const OwnedHandle child = takeProcess(stream);
  run.error = waitForChild(child.handle);
  run.output = keptErrors(stream.errors);
  return run;
}

}  // namespace base
