#include "cmd/dubcast/speech/espeak_library.h"

namespace dubcast {

// The Windows program carries the engine inside it.
base::Result<const EspeakLibrary*> espeakLibrary() {
  static const EspeakLibrary engine{&espeak_Initialize,     &espeak_SetSynthCallback,
                                    &espeak_SetVoiceByName, &espeak_SetParameter,
                                    &espeak_Synth,          &espeak_Synchronize};
  return &engine;
}

}  // namespace dubcast
