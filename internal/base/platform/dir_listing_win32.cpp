/*
 * Lists a folder with the Win32 find calls, converting each name to UTF-8 before sorting, so that
 * the order is that of the UTF-8 bytes.
 */
#include <algorithm>
#include <string_view>

#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/win32.h"

namespace base {

Result<std::vector<std::string>> listDir(const std::string& dir) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      ::FindFirstFileExW(win32::wide(dir + "\\*").c_str(), FindExInfoBasic, &entry,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return win32::osError("open", dir, ::GetLastError());
  std::vector<std::string> names;
  DWORD readError = ERROR_NO_MORE_FILES;
  // Opening the search already delivers the first entry, so the body runs before FindNextFileW.
  // Its error code is read in the condition, before FindClose can replace it.
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(win32::utf8(name));
  } while (::FindNextFileW(search, &entry) ||
           (readError = ::GetLastError()) != ERROR_NO_MORE_FILES);
  ::FindClose(search);
  if (readError != ERROR_NO_MORE_FILES) return win32::osError("readdir", dir, readError);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace base
