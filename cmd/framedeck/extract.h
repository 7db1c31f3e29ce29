// Sampling a video into numbered PNG frames with the outside program ffmpeg.
#pragma once

#include <cstdint>
#include <string>

#include "internal/base/error.h"

namespace framedeck {

// The output pattern handed to ffmpeg: outDir joined with "frame_%06d.png".
// A "%" of the folder's name is doubled, and a relative path that ffmpeg
// would read as an option ("-x") or a protocol ("pipe:x") gets a leading
// "./", so that the frames land in the folder that was named.
std::string framePattern(const std::string& outDir);

// Creates outDir (with its parents, 0755) and in it a folder of this run's
// own, with a fresh name, for the frames: files already in outDir are never
// taken for frames, and two runs never meet. Returns the new folder's path.
base::Result<std::string> makeFrameFolder(const std::string& outDir);

// Runs ffmpeg -i <video> -vf fps=<fps> <pattern of frameDir> with its
// output passed through. Returns ffmpeg's start failure or exit status.
base::Result<void> extractFrames(const std::string& video, const std::string& frameDir,
                                 int64_t fps);

}  // namespace framedeck
