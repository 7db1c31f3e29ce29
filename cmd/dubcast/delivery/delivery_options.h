// What the output is: its file, the video it dubs, the background kept
// under the dub, and its loudness.
#pragma once

#include <optional>
#include <string>

#include "internal/base/core/error.h"

namespace dubcast {

// The sound kept under the dub (--background).
struct BackgroundSound {
  enum class Kind {
    None,
    Video,  // the video's own sound: "video"
    File,
  };
  Kind kind = Kind::None;
  std::string file;  // with Kind::File
};

// "" is none, "video" the video's own sound, anything else an audio file.
BackgroundSound parseBackground(const std::string& given);

struct DeliveryOptions {
  std::string OutputFile;
  std::string VideoFile;      // the video to dub; the output is then a video
  bool KeepOriginal = false;  // the video's own audio as a second track
  std::string DubLanguage;    // ISO 639-2 language tags of the two tracks
  std::string OriginalLanguage;
  BackgroundSound Background;
  double BackgroundVolume = -18;   // dB, away from speech
  double Duck = 10;                // dB taken off the background while the dub speaks
  std::optional<double> Loudness;  // target in LUFS; none: the mix as it comes
};

// Checks of the options that need no file: which ones need --video or
// --background, language codes, the numbers' ranges.
base::Result<void> validateDelivery(const DeliveryOptions& delivery);

}  // namespace dubcast
