// The espeak-ng engine's entry points. On Linux the library is opened when a
// run first speaks with the offline voice: with the sound libraries it links
// (some twenty), loading it costs a third of every run's start-up, and most
// runs never use it.
#pragma once

#include <espeak-ng/speak_lib.h>

#include "internal/base/core/error.h"

namespace dubcast {

struct EspeakLibrary {
  decltype(&espeak_Initialize) initialize;
  decltype(&espeak_SetSynthCallback) setSynthCallback;
  decltype(&espeak_SetVoiceByName) setVoiceByName;
  decltype(&espeak_SetParameter) setParameter;
  decltype(&espeak_Synth) synth;
  decltype(&espeak_Synchronize) synchronize;
};

// The engine, opened on the first call; the error says why it cannot be.
base::Result<const EspeakLibrary*> espeakLibrary();

}  // namespace dubcast
