#include "cmd/transcribe/api_key.h"

#include <cstdlib>
#include <filesystem>

#include "internal/base/files.h"
#include "internal/base/text.h"

namespace transcribe {

base::Result<std::string> loadAPIKey(const std::string& file) {
  if (const char* key = std::getenv("OPENAI_API_KEY"); key != nullptr && *key != '\0') return key;
  const std::string content = TRY(base::readFile(file));
  return std::string(base::trimSpace(content));
}

std::string defaultKeyFile() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return ".openai.key";
  return (std::filesystem::path(home) / ".openai.key").lexically_normal().string();
}

}  // namespace transcribe
