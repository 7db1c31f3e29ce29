// ffmpeg and ffprobe as the dubbing tool runs them: found on PATH, started
// with an argument list and never through a shell, every path passed so
// that neither program takes it for an option or a protocol.
#pragma once

#include <string>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace dubcast {

struct FfmpegTools {
  std::string ffmpeg;
  std::string ffprobe;
};

// Errors: "ffmpeg not found: <lookup error>", "ffprobe not found: ...".
base::Result<FfmpegTools> findFfmpegTools();

// Runs the program and returns its output (standard output and error
// together). Error: "<program name>: <run error>: <its last lines>".
base::Result<std::string> runMediaTool(const std::string& program,
                                       const std::vector<std::string>& args);

// Runs the program with its standard output written into the file as it
// comes, never held whole. Errors: as runMediaTool's (its last lines from
// standard error), or the file's own.
base::Result<void> runMediaToolInto(const std::string& program,
                                    const std::vector<std::string>& args, base::File& into);

}  // namespace dubcast
