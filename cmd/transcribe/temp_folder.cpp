/*
 * Picks the folder for an input's parts and locks such a folder for one run. makeDefaultTempDir
 * makes the private root first, then a subfolder named by a digest of what identifies the input,
 * so the same identity leads back to the same folder. lockTempFolder opens its file inside dir and
 * hands it to the caller, who must keep it open.
 */
#include "cmd/transcribe/temp_folder.h"

#include <fmt/format.h>

#include "internal/base/core/paths.h"
#include "internal/base/platform/crypto.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/folders.h"
#include "internal/base/platform/private_dir.h"

namespace transcribe {
namespace {

std::string defaultTempRoot() { return base::userTempFolder("transcribe"); }

// Empty when the input cannot be looked at.
std::string inputFolderName(const std::string& input, const std::string& origin) {
  const auto file = base::resolveFile(input);
  if (!file) return "";
  const std::string identity =
      !origin.empty() ? origin
                      : fmt::format("{}\n{}\n{}.{:09}", file->path, file->stamp.size,
                                    file->stamp.modifiedSeconds, file->stamp.modifiedNanoseconds);
  const std::string digest = base::sha256(identity);
  std::string name;
  // The first 16 digest bytes give 32 hex digits; the cast makes each byte a number from 0 to 255.
  for (size_t i = 0; i < 16; i++)
    name += fmt::format("{:02x}", static_cast<unsigned char>(digest[i]));
  return name;
}

}  // namespace

base::Result<base::File> lockTempFolder(const std::string& dir) {
  base::File lock =
      TRY(base::openFile(base::joinPath(dir, "transcribe.lock"), base::OpenMode::ReadWrite, 0600));
  // A lock held elsewhere arrives as false; an error of the attempt itself is passed on by TRY.
  if (!TRY(lock.tryLock())) return base::fail(dir + " is in use by another transcribe run");
  return lock;
}

base::Result<std::string> makeDefaultTempDir(const std::string& input, const std::string& origin) {
  const std::string root = defaultTempRoot();
  TRY_VOID(base::makePrivateDir(root));
  const std::string name = inputFolderName(input, origin);
  if (name.empty()) return root;
  const std::string dir = base::joinPath(root, name);
  TRY_VOID(base::makePrivateDir(dir));
  return dir;
}

}  // namespace transcribe
