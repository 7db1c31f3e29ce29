// The files of a run kept in a bucket (s3://bucket/key): --vtt, --video,
// --background, --voice-map and --output.
#pragma once

#include "cmd/dubcast/config.h"
#include "internal/base/core/error.h"
#include "internal/s3/remote_file.h"

namespace dubcast {

// Whether any of those paths names an object.
bool namesObjects(const Config& config);

// Fetches each input that names an object and puts its local copy's path
// in its place, and (unless the run is dry) puts in the output's place the
// path that remote stores at its URL once the run has made it. The output
// URL gets its ".wav" first when its name has no extension. Returns the URL
// the output is stored at, empty when it is local. Errors name the URL at
// fault.
base::Result<std::string> fetchObjects(Config& config, s3::RemoteFiles& remote);

}  // namespace dubcast
