#include "internal/openai/api_key.h"

#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/environment.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"

namespace openai {

base::Result<std::string> loadAPIKey(const std::string& file) {
  if (std::string key = base::environmentValue("OPENAI_API_KEY"); !key.empty()) return key;
  const std::string content = TRY(base::readBoundedFile(file, base::kMaxKeyFileSize));
  return std::string(base::trimSpace(content));
}

std::string defaultKeyFile() { return base::joinPath(base::homeFolder(), ".openai.key"); }

}  // namespace openai
