// Where the parts of an input are written when no -tmp folder is named: a
// folder private to the user in the system's temporary folder, holding one
// subfolder per input, so that nobody else reads the recording or plants
// files among its parts, and two runs on different inputs never meet.
#pragma once

#include <string>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace transcribe {

// Creates (or checks) the private "transcribe" folder in the system's
// temporary folder ($TMPDIR, else /tmp; with the user's id in its name where
// users share that folder) and in it the input's own, named by
// a checksum of the input's full path, size and modification time (or of
// origin, when the input is a copy of an object fetched from a bucket), so
// that a rerun on the same file finds its parts. Returns the input's folder,
// or for an input that cannot be looked at the private folder itself:
// reading the input fails first.
base::Result<std::string> makeDefaultTempDir(const std::string& input, const std::string& origin);

// Takes the folder of parts for this run alone, while the returned file is
// open: two runs on one input (or one -tmp folder) would replace each
// other's parts. The lock is the file "transcribe.lock" in dir. Fails with
// "<dir> is in use by another transcribe run", or the open's error.
base::Result<base::File> lockTempFolder(const std::string& dir);

}  // namespace transcribe
