// What the kit knows of languages: the codes Apertium names them by, and how
// fast each is spoken.
#pragma once

#include <string>
#include <string_view>

namespace cuetranslate {

// The ISO 639-3 code that Apertium's language pairs use for an ISO 639-1
// code ("en" -> "eng"); any other code as it is given.
std::string apertiumCode(std::string_view language);

// Characters a speaker says in a second, at an easy dubbing pace, for the
// language (ISO 639-1 or 639-3); a middling rate for one not in the table.
double charactersPerSecond(std::string_view language);

}  // namespace cuetranslate
