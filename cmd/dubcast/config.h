// The configuration of one dubbing run, filled once from the command line
// and passed by value: every stage works on its own copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/base/core/duration.h"

namespace dubcast {

struct Config {
  std::string VTTFile;       // subtitle file to speak
  std::string SayText;       // text to speak, from the command line
  std::string TextFile;      // plain-text file whose whole content is spoken
  std::string DefaultVoice;  // a name of voiceIDMap or a raw voice ID
  std::string APIKeyFile;
  std::string TempDir;  // folder of the local clip cache
  std::string OutputFile;
  int64_t Limit = 0;  // plan only the first Limit cues; 0 or less means all
  base::Duration Padding{0};
  bool DryRun = false;
  std::string S3Bucket;  // empty: no shared cache
  std::string OutputFormat;
  bool AutoPad = false;
  bool AutoSpeed = false;
  double Speed = 1;
  std::string VoiceMapFile;                // lines "Speaker = Voice"
  std::vector<std::string> SpeakerVoices;  // "Speaker=Voice", each overriding the map file
  std::string Fit = "push";                // what becomes of a clip longer than its cue
  double MaxStretch = 1.25;                // the largest speed-up that stretching applies
  bool Quiet = false;                      // print only warnings, errors and the summary
  std::string VideoFile;                   // the video to dub; the output is then a video
  bool KeepOriginal = false;               // the video's own audio as a second track
  std::string DubLanguage;                 // ISO 639-2 language tags of the two tracks
  std::string OriginalLanguage;
  std::string Background;          // sound kept under the dub: a file, or "video"
  double BackgroundVolume = -18;   // dB, away from speech
  double Duck = 10;                // dB taken off the background while the dub speaks
  std::optional<double> Loudness;  // target in LUFS; none: the mix as it comes
  int64_t Jobs = 4;                // clips made (synthesised, downloaded, uploaded) at once
  int64_t Retries = 5;             // attempts per request to a service, the first included
};

}  // namespace dubcast
