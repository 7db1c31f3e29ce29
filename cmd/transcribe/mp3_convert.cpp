#include "cmd/transcribe/mp3_convert.h"

#include "internal/base/core/media_input.h"
#include "internal/base/core/paths.h"
#include "internal/base/media/media_tool.h"
#include "internal/base/platform/file.h"

namespace transcribe {
namespace {

// Puts a new empty file at path for ffmpeg to write into, removing what was
// there without following it: a link planted at the name is replaced, never
// written through.
base::Result<void> createFresh(const std::string& path) {
  TRY_VOID(base::removeFile(path));
  TRY_VOID(base::openFile(path, base::OpenMode::CreateExclusive, 0600));
  return {};
}

}  // namespace

std::string mp3PathFor(const std::string& path) {
  return std::string(base::withoutExtension(path)) + ".mp3";
}

base::Result<std::string> convertToMP3(const std::string& path) {
  const auto ffmpeg = base::findMediaTool("ffmpeg");
  if (!ffmpeg) return base::wrap("ffmpeg not found", ffmpeg.error());
  const std::string mp3 = mp3PathFor(path);
  TRY_VOID(createFresh(mp3));
  std::vector<std::string> args = base::mediaInputArguments(path);
  args.insert(args.begin(), "-y");
  args.push_back(base::fileArgument(mp3));
  TRY(base::runMediaTool(*ffmpeg, args));
  return mp3;
}

}  // namespace transcribe
