// The configuration of one dubbing run, filled once from the command line
// and passed by value: each stage takes the options of its own wing.
#pragma once

#include "cmd/dubcast/clips/clip_options.h"
#include "cmd/dubcast/delivery/delivery_options.h"
#include "cmd/dubcast/script/script_options.h"
#include "cmd/dubcast/speech/speech_options.h"
#include "cmd/dubcast/timeline/fit_options.h"

namespace dubcast {

struct Config {
  ScriptOptions script;
  SpeechOptions speech;
  ClipOptions clips;
  FitOptions fit;
  DeliveryOptions delivery;
  bool DryRun = false;
  bool Quiet = false;  // print only warnings, errors and the summary
};

}  // namespace dubcast
