// Where the parts of an input are written when no -tmp folder is named: a
// folder private to the user in the system's temporary folder, holding one
// subfolder per input, so that nobody else reads the recording or plants
// files among its parts, and two runs on different inputs never meet.
#pragma once

#include <string>

#include "internal/base/error.h"

namespace transcribe {

// "<system temporary folder>/transcribe" ($TMPDIR, else /tmp).
std::string defaultTempRoot();

// The name of input's subfolder: a checksum of its full path, size and
// modification time, so that a rerun on the same file finds its parts.
// Empty when the input cannot be looked at.
std::string inputFolderName(const std::string& input);

// Creates (or checks) the private root and the input's subfolder in it, and
// returns the subfolder. An input that cannot be looked at gets no
// subfolder made: reading it fails first.
base::Result<std::string> makeDefaultTempDir(const std::string& input);

}  // namespace transcribe
