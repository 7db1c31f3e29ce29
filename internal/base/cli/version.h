// What --version prints: the program, the kit's version and the revision of
// the source it was built from.
#pragma once

#include <string>

namespace base {

// "<program> <version> (revision <git revision>)"; the revision is
// "unknown" for a build outside a git tree.
std::string versionText(const std::string& program);

}  // namespace base
