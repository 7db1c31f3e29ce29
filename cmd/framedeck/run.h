// One framedeck run once the options are valid: the sampled frames streamed
// from ffmpeg through the detection pass, one image kept per slide, and the
// listing printed.
#pragma once

#include <iosfwd>
#include <string>

#include "cmd/framedeck/detect.h"

namespace framedeck {

// Prints the listing on out and failures on err, and with progressBar a
// bar over the frames compared on err; returns the exit status (0, or 1
// after a failure).
int run(const std::string& input, const std::string& outDir, const DetectionOptions& options,
        std::ostream& out, std::ostream& err, bool progressBar = false);

}  // namespace framedeck
