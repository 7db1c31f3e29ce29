#include "cmd/cuetranslate/languages.h"

#include <algorithm>
#include <iterator>

#include "internal/base/core/text.h"

namespace cuetranslate {
namespace {

struct Language {
  std::string_view iso1, iso3;
  double charactersPerSecond;
};

// Rates of subtitling practice: a phrase of these languages takes more
// letters to say the same in the same time as it grows longer on average.
constexpr Language kLanguages[] = {
    {"ar", "ara", 14}, {"ca", "cat", 16}, {"da", "dan", 15}, {"de", "deu", 15}, {"en", "eng", 15},
    {"eo", "epo", 16}, {"es", "spa", 17}, {"eu", "eus", 15}, {"fr", "fra", 17}, {"gl", "glg", 16},
    {"it", "ita", 16}, {"nb", "nob", 15}, {"nl", "nld", 15}, {"nn", "nno", 15}, {"oc", "oci", 16},
    {"pl", "pol", 15}, {"pt", "por", 16}, {"ro", "ron", 16}, {"ru", "rus", 15}, {"sv", "swe", 15},
};
constexpr double kMiddlingRate = 15;

const Language* find(std::string_view language) {
  const std::string code = base::lowerAscii(language);
  const auto* found = std::ranges::find_if(
      kLanguages, [&](const Language& l) { return l.iso1 == code || l.iso3 == code; });
  return found == std::end(kLanguages) ? nullptr : found;
}

}  // namespace

std::string apertiumCode(std::string_view language) {
  const Language* known = find(language);
  return known ? std::string(known->iso3) : std::string(language);
}

double charactersPerSecond(std::string_view language) {
  const Language* known = find(language);
  return known ? known->charactersPerSecond : kMiddlingRate;
}

}  // namespace cuetranslate
