#include "cmd/dubcast/clips/clip_options.h"

namespace dubcast {

base::Result<void> validateServiceSettings(const ClipOptions& clips) {
  if (clips.Jobs < 1) {
    return base::fail("invalid --jobs " + std::to_string(clips.Jobs) + ": use 1 or more");
  }
  if (clips.Retries < 1) {
    return base::fail("invalid --retries " + std::to_string(clips.Retries) + ": use 1 or more");
  }
  return {};
}

}  // namespace dubcast
