/*
 * Takes the API key from the environment variable OPENAI_API_KEY, or else from a key file of
 * bounded size.
 */
#include "cmd/transcribe/api_key.h"

#include "internal/base/environment.h"
#include "internal/base/files.h"
#include "internal/base/folders.h"
#include "internal/base/paths.h"
#include "internal/base/text.h"

namespace transcribe {

base::Result<std::string> loadAPIKey(const std::string& file) {
  if (std::string key = base::environmentValue("OPENAI_API_KEY"); !key.empty()) return key;
  const std::string content = TRY(base::readBoundedFile(file, base::kMaxKeyFileSize));
  // Trimmed so that a newline ending the file does not become part of the key.
  return std::string(base::trimSpace(content));
}

std::string defaultKeyFile() { return base::joinPath(base::homeFolder(), ".openai.key"); }

}  // namespace transcribe
