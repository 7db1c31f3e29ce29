// The user's home folder and the system's temporary folder, as the platform
// names them.
#pragma once

#include <string>

namespace base {

// The home folder (HOME; USERPROFILE on Windows); empty when none is set.
std::string homeFolder();

// The folder for temporary files: TMPDIR when set and not empty, else /tmp;
// on Windows the one the system names (TMP, TEMP, USERPROFILE, the Windows
// folder, in that order).
std::string tempFolder();

// The folder named name in the temporary folder that is the user's alone to
// make: on POSIX, where every user shares the temporary folder, the name
// carries the user's id ("dubcast-audio-1000"), so that one user's folder
// never stands in another's way; on Windows, where the temporary folder is
// the user's own, the name as it is.
std::string userTempFolder(const std::string& name);

// The folder that holds the data a program ships with (espeak-ng's voices):
// on Windows the program's own folder; empty elsewhere, where the data is
// installed with the system's packages.
std::string bundledDataFolder();

}  // namespace base
