/*
 * Ties a run's folder to one owner: an empty path means nothing is owned, so moved-from and
 * default objects remove nothing.
 */
#include "cmd/dubcast/delivery/scratch_folder.h"

#include <utility>

#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace dubcast {

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), removal_(std::move(other.removal_)) {}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
  if (this != &other) {
    // The folder already held is removed before its path is overwritten, or nothing would remember
    // it.
    remove();
    path_ = std::exchange(other.path_, {});
    removal_ = std::move(other.removal_);
  }
  return *this;
}

ScratchFolder::~ScratchFolder() { remove(); }

void ScratchFolder::remove() {
  if (!path_.empty()) base::removeEmptyFolder(path_);
  path_.clear();
  removal_.release();
}

base::Result<ScratchFolder> ScratchFolder::create(const std::string& parent) {
  // Lives until the function returns, so it spans both making the folder and registering its
  // removal on interrupt.
  const base::NameBeingMade making;
  auto made = base::makeUniqueFolder(base::joinPath(parent, "run-"));
  if (!made) return base::wrap("failed to create a scratch folder", made.error());
  ScratchFolder folder;
  folder.path_ = std::move(*made);
  folder.removal_ = base::RemovedOnInterrupt(folder.path_);
  return folder;
}

}  // namespace dubcast
