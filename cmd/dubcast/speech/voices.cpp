#include "cmd/dubcast/speech/voices.h"

namespace dubcast {

const std::map<std::string, std::string>& voiceIDMap() {
  static const std::map<std::string, std::string> voices = {
      {"Amber", "EXAVITQu4vr4xnSDxMaL"},
      {"Basil", "21m00Tcm4TlvDq8ikWAM"},
      {"Cobalt", "JBFqnCBsd6RMkjVDRZzb"},
      {"Juniper", "AZnzlk1XvdvUeBnXmlld"},
  };
  return voices;
}

std::string getVoiceID(const std::string& nameOrID) {
  const auto& voices = voiceIDMap();
  const auto found = voices.find(nameOrID);
  return found == voices.end() ? nameOrID : found->second;
}

}  // namespace dubcast
