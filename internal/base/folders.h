// The user's home folder and the system's temporary folder, as the platform
// names them.
#pragma once

#include <string>

namespace base {

// The home folder (HOME); empty when none is set.
std::string homeFolder();

// The folder for temporary files: TMPDIR when set and not empty, else /tmp.
std::string tempFolder();

}  // namespace base
