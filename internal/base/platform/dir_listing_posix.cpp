/*
 * Lists a folder through opendir and readdir, then sorts the names, as the system returns them in
 * no fixed order.
 */
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "internal/base/platform/dir_listing.h"

namespace base {

Result<std::vector<std::string>> listDir(const std::string& dir) {
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return fail("open " + dir + ": " + systemErrorText(errno));
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Saved at once, since closedir may change errno.
  const int readError = errno;
  ::closedir(handle);
  if (readError != 0) return fail("readdir " + dir + ": " + systemErrorText(readError));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace base
