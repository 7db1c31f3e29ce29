// The offline engine: Apertium run as a child program, its language pairs
// found in what it lists as installed.
#pragma once

#include <string>
#include <vector>

#include "cmd/cuetranslate/spoken_text.h"
#include "internal/base/core/error.h"

namespace cuetranslate {

// The apertium program on PATH, or an error that names its package.
base::Result<std::string> findApertium();

// The translation modes Apertium lists as installed ("eng-spa").
base::Result<std::vector<std::string>> installedPairs(const std::string& apertium);

// The mode that translates from into to (ISO 639-1 or Apertium's codes), or
// an error that names the package of the pair.
base::Result<std::string> pairFor(const std::vector<std::string>& pairs, std::string_view from,
                                  std::string_view to);

// Translates every passage with text in one run of Apertium.
base::Result<void> translateWithApertium(const std::string& apertium, const std::string& mode,
                                         std::vector<Passage>& passages);

}  // namespace cuetranslate
