// Offline synthesis with espeak-ng for voices written "espeak:<voice>", so a
// dub can be previewed without a key or a network. The clip takes the same
// path as the service's raw PCM.
#pragma once

#include <string>
#include <string_view>

#include "internal/base/core/error.h"
#include "internal/base/platform/fresh_process.h"

namespace dubcast {

// True for a voice value of the form "espeak:<voice>".
bool isEspeakVoice(std::string_view voice);

// Speaks text with the espeak-ng voice named after the "espeak:" prefix, at
// espeak's default rate times speed. Returns 16-bit little-endian mono PCM at
// 44100 samples per second, like the service's pcm_44100 format.
base::Result<std::string> espeakSpeech(std::string_view voice, const std::string& text,
                                       double speed);

// The synthesis that espeakSpeech has a fresh process do, for the program's
// main to serve (base::serveFreshWork).
extern const base::FreshWork kEspeakWork;

}  // namespace dubcast
