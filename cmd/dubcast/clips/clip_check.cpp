/*
 * Decides whether a cached file can serve as a clip. takeLocalClip looks for the name, has
 * checkClipFile open the file and pass it to checkClip, and answers a failed check with a rename
 * and a warning. A false result thus means that the clip has to be made.
 */
#include "cmd/dubcast/clips/clip_check.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>

#include "internal/audio/wav_file.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

constexpr int64_t kClipRate = 44100;

base::Result<void> checkClipFile(const std::string& path) {
  base::File file = TRY(base::openFile(path, base::OpenMode::Read));
  return checkClip(file);
}

}  // namespace

base::Result<void> checkClip(base::File& file) {
  TRY_VOID(file.seek(0));
  auto layout = audio::readWavHeader(file);
  if (!layout) return base::wrap("not a WAV file", layout.error());
  if (layout->channels != 1 || layout->bytesPerSample != 2 || layout->sampleRate != kClipRate) {
    return base::fail(fmt::format("a {}-channel {}-bit WAV at {} Hz, not 16-bit mono at {} Hz",
                                  layout->channels, layout->bytesPerSample * 8, layout->sampleRate,
                                  kClipRate));
  }
  const uint64_t size = TRY(file.size());
  // The min keeps the unsigned subtraction from wrapping when the file ends before its samples
  // begin: a size of 40 with an offset of 44 gives 0 bytes held.
  const uint64_t held = size - std::min(size, layout->offset);
  if (held < layout->dataSize) {
    return base::fail(
        fmt::format("its samples are cut short: {} of {} bytes", held, layout->dataSize));
  }
  return {};
}

base::Result<bool> takeLocalClip(const std::string& path, Report& report) {
  if (!base::nameExists(path)) return false;
  const auto checked = checkClipFile(path);
  if (checked) return true;
  const std::string aside = path + ".bad";
  // A failed rename is an error, not false, because the unusable file would still occupy the path
  // of the new clip.
  if (auto moved = base::renamePath(path, aside); !moved) {
    return base::wrap(fmt::format("failed to move aside the unusable cached clip {}", path),
                      moved.error());
  }
  report.warning("Cached clip {} is not usable ({}); moved it to {} and making it again", path,
                 checked.error().message, aside);
  return false;
}

}  // namespace dubcast
