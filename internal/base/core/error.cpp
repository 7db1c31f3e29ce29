/*
 * Lowers the first letter of strerror's text, so that it reads on after a context prefix.
 */
#include "internal/base/core/error.h"

#include <cctype>
#include <cstring>

namespace base {

std::string systemErrorText(int errnum) {
  std::string text = std::strerror(errnum);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace base
