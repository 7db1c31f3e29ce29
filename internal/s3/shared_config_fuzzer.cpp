// Feeds arbitrary bytes to the shared-file reader: it must return sections
// or nothing, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "internal/s3/shared_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)s3::parseIni(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
