/*
 * Names the default clip cache folder and creates whichever folder is used, holding the default
 * one to stricter rules than a folder the user chose.
 */
#include "cmd/dubcast/clips/cache_folder.h"

#include <fmt/format.h>

#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/base/platform/private_dir.h"

namespace dubcast {

std::string defaultTempDir() { return base::userTempFolder("dubcast-audio"); }

base::Result<void> prepareCacheFolder(const std::string& dir) {
  // A folder the user names is theirs to share; only the default one lies
  // where anyone can plant it.
  const std::string shared = defaultTempDir();
  // The cleaned path catches another spelling of the default folder, such as one with a doubled
  // slash; isSameFile catches another path that leads to it.
  const bool isShared = base::cleanPath(dir) == shared || base::isSameFile(dir, shared);
  auto created = isShared ? base::createPrivateDir(dir) : base::makeDirs(dir);
  if (!created) return base::wrap("failed to create temp directory", created.error());
  if (!isShared) return {};
  // Despite its name, unsafe holds the check's result: only when it is an error is the folder
  // refused, with that message as the reason.
  if (auto unsafe = base::checkPrivateDir(dir); !unsafe) {
    return base::fail(fmt::format(
        "refusing to use the clip cache folder: {}, so other users could put clips in it; make "
        "it a folder of your own that only you can write (chmod 700 {}), or choose another "
        "folder with --temp-dir",
        unsafe.error().message, dir));
  }
  return {};
}

}  // namespace dubcast
