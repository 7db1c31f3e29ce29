// Which voices speak, how fast, and what the speech service answers with.
#pragma once

#include <string>
#include <vector>

namespace dubcast {

struct SpeechOptions {
  std::string DefaultVoice;  // a name of voiceIDMap or a raw voice ID
  std::string APIKeyFile;
  std::string OutputFormat;
  double Speed = 1;
  bool AutoSpeed = false;
  std::string VoiceMapFile;                // lines "Speaker = Voice"
  std::vector<std::string> SpeakerVoices;  // "Speaker=Voice", each overriding the map file
};

}  // namespace dubcast
