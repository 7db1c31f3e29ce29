// Where the key of the OpenAI-compatible services comes from.
#pragma once

#include <string>

#include "internal/base/core/error.h"

namespace openai {

// OPENAI_API_KEY when set and not empty; otherwise the key file's content
// with white space trimmed from both ends.
base::Result<std::string> loadAPIKey(const std::string& file);

// The default key file: $HOME/.openai.key, or .openai.key in the working
// folder when HOME is unset or empty.
std::string defaultKeyFile();

}  // namespace openai
