// Where clips are kept and how they are fetched and made.
#pragma once

#include <cstdint>
#include <string>

#include "internal/base/core/error.h"

namespace dubcast {

struct ClipOptions {
  std::string TempDir;   // folder of the local clip cache
  std::string S3Bucket;  // empty: no shared cache
  int64_t Jobs = 4;      // clips made (synthesised, downloaded, uploaded) at once
  int64_t Retries = 5;   // attempts per request to a service, the first included
};

// Jobs and Retries are 1 or more.
base::Result<void> validateServiceSettings(const ClipOptions& clips);

}  // namespace dubcast
