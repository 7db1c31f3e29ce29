#include "cmd/dubcast/delivery/output_check.h"

#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

// The folder a relative name without one lies in is the working folder.
std::string folderOf(const std::string& path) {
  const size_t separator = base::lastSeparator(path);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

}  // namespace

base::Result<void> checkOutputWritable(const std::string& path) {
  const std::string folder = folderOf(path);
  switch (base::pathKind(folder)) {
    case base::PathKind::None:
      return base::fail("failed to save output file: the directory " + folder + " does not exist");
    case base::PathKind::Folder:
      break;
    default:
      return base::fail("failed to save output file: " + folder + " is not a directory");
  }
  switch (base::pathKind(path)) {
    case base::PathKind::Folder:
      return base::fail("failed to save output file: " + path + " is a directory");
    case base::PathKind::Other:
      return {};
    default:
      break;
  }
  // Nothing is left behind: the file is removed again unless committed.
  if (auto creatable = base::createPendingFile(path, 0666); !creatable) {
    return base::wrap("failed to save output file: cannot write in the directory " + folder,
                      creatable.error());
  }
  return {};
}

}  // namespace dubcast
