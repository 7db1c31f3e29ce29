// What the run speaks, how much of it, and how the output is padded.
#pragma once

#include <cstdint>
#include <string>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct ScriptOptions {
  std::string VTTFile;   // subtitle file to speak
  std::string SayText;   // text to speak, from the command line
  std::string TextFile;  // plain-text file whose whole content is spoken
  int64_t Limit = 0;     // plan only the first Limit cues; 0 or less means all
  base::Duration Padding{0};
  bool AutoPad = false;
};

// Exactly one of VTTFile, SayText and TextFile must be given (not empty).
base::Result<void> validateInput(const ScriptOptions& script);

// Whether the output is padded to fit every clip: when asked, and always
// for a single text (--say, --text), whose one cue has no length of its own.
bool padsToFit(const ScriptOptions& script);

}  // namespace dubcast
