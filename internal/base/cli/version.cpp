/*
 * Joins the program's name to the version and revision macros, which are string literals.
 */
#include "internal/base/cli/version.h"

#include "kit_revision.h"

namespace base {

std::string versionText(const std::string& program) {
  return program + " " KIT_VERSION " (revision " KIT_REVISION ")";
}

}  // namespace base
