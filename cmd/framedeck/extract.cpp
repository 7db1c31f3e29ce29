#include "cmd/framedeck/extract.h"

#include "internal/base/files.h"
#include "internal/base/paths.h"
#include "internal/base/process.h"

namespace framedeck {
std::string framePattern(const std::string& outDir) {
  std::string dir;
  for (char c : outDir) {
    dir += c;
    if (c == '%') dir += '%';
  }
  std::string pattern = base::joinPath(dir, "frame_%06d.png");
  if (pattern.front() == '-' || base::looksLikeProtocol(pattern)) pattern.insert(0, "./");
  return pattern;
}

base::Result<std::string> makeFrameFolder(const std::string& outDir) {
  TRY_VOID(base::makeDirs(outDir));
  return base::makeUniqueFolder(base::joinPath(outDir, "frames-"));
}

base::Result<void> extractFrames(const std::string& video, const std::string& frameDir,
                                 int64_t fps) {
  const std::string ffmpeg = TRY(base::lookPath("ffmpeg"));
  const base::ChildRun run = base::runProgram(
      ffmpeg, {"-i", video, "-vf", "fps=" + std::to_string(fps), framePattern(frameDir)},
      base::ChildOutput::Inherit);
  if (run.error) return std::unexpected(*run.error);
  return {};
}

}  // namespace framedeck
