// Finding the frame files that ffmpeg wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/framedeck/detect.h"
#include "internal/base/core/error.h"

namespace framedeck {

// Whether a file name has the form frame_*.png.
bool isFrameName(std::string_view name);

// Orders frame names by their number (frame_1000000.png after
// frame_999999.png); names whose middle is not a number come last, by bytes.
bool frameNameLess(std::string_view a, std::string_view b);

// The paths (dir joined with the name) of every entry of dir named
// frame_*.png, in frame order. The folder is listed rather than matched as
// a pattern, so brackets or stars in its own path are just characters.
base::Result<std::vector<std::string>> listFrames(const std::string& dir);

// Each frame file's tick, counted from the first file's: ffmpeg names a
// frame by its tick and writes none for a tick that repeats the frame
// before. A name without a number takes the tick after the one before it.
std::vector<int64_t> frameTicks(const std::vector<std::string>& files);

// Turns segments over positions in the frame list into segments over
// ticks: each frame stands until the next one's tick.
void placeOnTicks(std::vector<segment>& segments, const std::vector<int64_t>& ticks);

}  // namespace framedeck
