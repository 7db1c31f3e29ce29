// What File does the same way on every platform, over its platform calls.
#include <algorithm>
#include <vector>

#include "internal/base/platform/file.h"

namespace base {

Result<std::uint64_t> File::copyTo(File& to, std::uint64_t offset, std::uint64_t size) {
  std::uint64_t copied = TRY(copyInSystem(to, offset, size));
  if (copied == size) return copied;
  // The rest through a buffer.
  std::vector<char> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, 1 << 20)));
  while (copied < size) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, buffer.size()));
    const std::size_t got = TRY(readAt(buffer.data(), want, offset + copied));
    TRY_VOID(to.write({buffer.data(), got}));
    copied += got;
    if (got < want) break;
  }
  return copied;
}

}  // namespace base
