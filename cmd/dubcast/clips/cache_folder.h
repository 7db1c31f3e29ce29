// The local clip cache folder. The default one lies in the system's
// temporary folder, which every user may write, so it is kept private:
// a clip another user could put there would end up in the dub.
#pragma once

#include <string>

#include "internal/base/core/error.h"

namespace dubcast {

// "dubcast-audio" in the system's temporary folder ($TMPDIR, else /tmp),
// with the user's id in its name where users share that folder.
std::string defaultTempDir();

// Creates dir with its missing parents. The default folder is created 0700
// and refused when another user owns it or others may write it. Errors:
// "failed to create temp directory: %v", or the refusal, which says how to
// make the folder safe or choose another with --temp-dir.
base::Result<void> prepareCacheFolder(const std::string& dir);

}  // namespace dubcast
