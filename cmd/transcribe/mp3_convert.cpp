#include "cmd/transcribe/mp3_convert.h"

#include "internal/base/process.h"

namespace transcribe {
namespace {

// ffmpeg reads an argument that starts with a dash as an option: such a
// relative path is given as "./-name", which names the same file.
std::string asFileArgument(const std::string& path) {
  return path.starts_with('-') ? "./" + path : path;
}

}  // namespace

std::string mp3PathFor(const std::string& path) {
  const size_t element = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (element != std::string::npos && dot < element)) {
    return path + ".mp3";
  }
  return path.substr(0, dot) + ".mp3";
}

base::Result<std::string> convertToMP3(const std::string& path) {
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) return base::wrap("ffmpeg not found", ffmpeg.error());
  const std::string mp3 = mp3PathFor(path);
  const base::ChildRun run = base::runProgram(
      *ffmpeg, {"-y", "-i", asFileArgument(path), asFileArgument(mp3)}, base::ChildOutput::Capture);
  if (run.error) return base::fail("ffmpeg: " + run.error->message + ": " + run.output);
  return mp3;
}

}  // namespace transcribe
