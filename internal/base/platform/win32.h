// What the Win32 side of the platform seam shares: text between the kit's
// UTF-8 and Windows' UTF-16, and system error codes in the kit's words.
// Included by the *_win32.cpp files only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace base::win32 {

std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

// The text of a GetLastError() code, worded as on POSIX where the two
// systems share the failure ("no such file or directory").
std::string errorText(DWORD code);

// "<op> <path>: <cause>" for the code.
std::unexpected<Error> osError(std::string_view op, const std::string& path, DWORD code);

// Closes the handle when it goes.
struct OwnedHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;

  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : handle(h) {}
  OwnedHandle(OwnedHandle&& other) noexcept;
  OwnedHandle& operator=(OwnedHandle&& other) noexcept;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle();

  bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
};

// The path of the running program.
std::string programPath();

// Seconds and nanoseconds since 1970 of a file time.
void unixTime(FILETIME time, std::int64_t& seconds, std::int64_t& nanoseconds);

}  // namespace base::win32
