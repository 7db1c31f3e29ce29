// One framedeck run, from the command line to the listing.
#pragma once

#include <string>
#include <vector>

namespace framedeck {

// Parses args (after the program name), samples the video, detects slides
// and video ranges, keeps one image per slide and prints the listing.
// Returns the exit status: 0, 1 on a failure, 2 on an option error.
int run(const std::vector<std::string>& args, const std::string& program);

}  // namespace framedeck
