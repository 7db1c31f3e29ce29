// ffmpeg and ffprobe as the dubbing tool runs them: found on PATH, started
// with an argument list and never through a shell, every path passed so
// that neither program takes it for an option or a protocol.
#pragma once

#include <string>
#include <vector>

#include "internal/base/error.h"

namespace dubcast {

struct FfmpegTools {
  std::string ffmpeg;
  std::string ffprobe;
};

// Errors: "ffmpeg not found: <lookup error>", "ffprobe not found: ...".
base::Result<FfmpegTools> findFfmpegTools();

// The path as a file argument: "./" before a relative path that starts with
// a dash or names a protocol ("name:" before the first separator).
std::string fileArgument(const std::string& path);

// Runs the program and returns its output (standard output and error
// together). Error: "<program name>: <run error>: <its last lines>".
base::Result<std::string> runMediaTool(const std::string& program,
                                       const std::vector<std::string>& args);

}  // namespace dubcast
