/*
 * Converts text between UTF-8 and UTF-16, words system error codes, owns handles and turns file
 * times into Unix time. Text from the wide Windows calls goes through utf8 before it leaves:
 * errorText uses it for system messages and programPath for the path. osError builds on errorText
 * to make a failure result. The functions share no state.
 */
#include "internal/base/platform/win32.h"

#include <cerrno>
#include <utility>

namespace base::win32 {

std::wstring wide(std::string_view text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call has no output buffer and only returns the size needed. As the length is passed
  // explicitly, that size counts no terminator. With flags 0, malformed UTF-8 becomes replacement
  // characters instead of a failure.
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::string errorText(DWORD code) {
  // The failures that both systems know, in the POSIX words that the kit's
  // messages use on Linux.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return systemErrorText(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return systemErrorText(EACCES);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return systemErrorText(EEXIST);
    case ERROR_DIRECTORY:
      return systemErrorText(ENOTDIR);
    case ERROR_DIR_NOT_EMPTY:
      return systemErrorText(ENOTEMPTY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return systemErrorText(ENOSPC);
    case ERROR_FILENAME_EXCED_RANGE:
      return systemErrorText(ENAMETOOLONG);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return systemErrorText(ENOMEM);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return systemErrorText(EPIPE);
    default:
      break;
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a pointer to its own buffer here, hence
  // the cast; LocalFree must release it. On failure the pointer stays null, which LocalFree
  // accepts.
  wchar_t* text = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&text),
      0, nullptr);
  std::string message = size > 0 ? utf8(std::wstring_view(text, size)) : "";
  ::LocalFree(text);
  // System messages end in a full stop and a line break: "The handle is invalid.\r\n" becomes "the
  // handle is invalid", fit to stand after "<op> <path>: ".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) return "system error " + std::to_string(code);
  if (message[0] >= 'A' && message[0] <= 'Z')
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  return message;
}

std::unexpected<Error> osError(std::string_view op, const std::string& path, DWORD code) {
  return fail(std::string(op) + " " + path + ": " + errorText(code));
}

OwnedHandle::OwnedHandle(OwnedHandle&& other) noexcept
    : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
  // Without this test a self-move would close the handle and then keep its stale value.
  if (this != &other) {
    if (valid()) ::CloseHandle(handle);
    handle = std::exchange(other.handle, INVALID_HANDLE_VALUE);
  }
  return *this;
}

OwnedHandle::~OwnedHandle() {
  if (valid()) ::CloseHandle(handle);
}

std::string programPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path returns the full buffer size, so only a smaller result is complete;
    // otherwise the buffer doubles. A failed call returns 0 and gives an empty path.
    if (size < path.size()) {
      path.resize(size);
      return utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

void unixTime(FILETIME time, std::int64_t& seconds, std::int64_t& nanoseconds) {
  // File times count 100 ns from 1601, 11644473600 s before 1970.
  const auto ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const std::int64_t sinceEpoch = ticks - 116444736000000000LL;
  seconds = sinceEpoch / 10000000;
  nanoseconds = sinceEpoch % 10000000 * 100;
  // Division truncates toward zero, so times before 1970 leave a negative rest. One tick before it
  // gives 0 s and -100 ns, which becomes -1 s and 999999900 ns.
  if (nanoseconds < 0) {
    seconds--;
    nanoseconds += 1000000000;
  }
}

}  // namespace base::win32
