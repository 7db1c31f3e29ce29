#include "cmd/dubcast/speech/espeak_voice.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cmd/dubcast/speech/espeak_library.h"
#include "internal/audio/resample.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/folders.h"
#include "internal/base/platform/fresh_process.h"

namespace dubcast {
namespace {

constexpr std::string_view kPrefix = "espeak:";
constexpr int kOutputRate = 44100;

int collectSamples(short* wav, int count, espeak_EVENT* events) {
  if (wav != nullptr && count > 0) {
    auto* samples = static_cast<std::vector<short>*>(events->user_data);
    samples->insert(samples->end(), wav, wav + count);
  }
  return 0;  // go on
}

struct StartedEspeak {
  const EspeakLibrary* engine;
  int rate;  // samples per second
};

// espeak-ng keeps global state: it is started once per process, and its
// sample rate is what it reports then. Its data is the system's, or the
// copy that ships beside the program.
base::Result<StartedEspeak> startEspeak() {
  const EspeakLibrary* engine = TRY(espeakLibrary());
  static const int rate = [engine] {
    const std::string dataFolder = base::bundledDataFolder();
    const int r = engine->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0,
                                     dataFolder.empty() ? nullptr : dataFolder.c_str(),
                                     espeakINITIALIZE_DONT_EXIT);
    if (r > 0) engine->setSynthCallback(collectSamples);
    return r;
  }();
  if (rate <= 0) return base::fail("espeak-ng could not start (is espeak-ng-data installed?)");
  return StartedEspeak{engine, rate};
}

// What a fresh process is asked to speak: the speed's bytes, the voice's
// name, a NUL, and the text.
std::string speechRequest(double speed, const std::string& name, const std::string& text) {
  std::string request(sizeof speed, '\0');
  std::memcpy(request.data(), &speed, sizeof speed);
  return request + name + '\0' + text;
}

// The raw 16-bit samples of the request, at espeak-ng's own rate.
base::Result<std::string> speakRequest(std::string_view request) {
  double speed = 0;
  std::memcpy(&speed, request.data(), sizeof speed);
  request.remove_prefix(sizeof speed);
  const std::string name(request.substr(0, request.find('\0')));
  const std::string text(request.substr(name.size() + 1));
  const EspeakLibrary* engine = TRY(startEspeak()).engine;
  if (name.empty() || engine->setVoiceByName(name.c_str()) != EE_OK) {
    return base::fail("unknown espeak voice " + base::quote(name));
  }
  const double wordsPerMinute =
      std::clamp(espeakRATE_NORMAL * speed, double{espeakRATE_MINIMUM}, double{espeakRATE_MAXIMUM});
  engine->setParameter(espeakRATE, static_cast<int>(std::lround(wordsPerMinute)), 0);

  std::vector<short> samples;
  if (engine->synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                    &samples) != EE_OK ||
      engine->synchronize() != EE_OK) {
    return base::fail("espeak-ng could not speak the text");
  }
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

}  // namespace

const base::FreshWork kEspeakWork{"espeak", &speakRequest};

bool isEspeakVoice(std::string_view voice) { return voice.starts_with(kPrefix); }

base::Result<std::string> espeakSpeech(std::string_view voice, const std::string& text,
                                       double speed) {
  const std::string name(voice.substr(kPrefix.size()));
  if (!std::isfinite(speed) || speed <= 0) {
    return base::fail("invalid speed " + base::floatText(speed) + " for espeak");
  }
  const int rate = TRY(startEspeak()).rate;
  // The engine carries state from one text into the next (and cannot be
  // started again), so every clip is spoken by a copy of the engine as it
  // was started: the same text, voice and speed always give the same clip.
  const std::string spoken =
      TRY(base::runInFreshProcess(kEspeakWork, speechRequest(speed, name, text)));
  std::vector<short> samples(spoken.size() / 2);
  std::memcpy(samples.data(), spoken.data(), samples.size() * 2);
  const std::vector<float> resampled = TRY(audio::resample(samples, rate, kOutputRate));
  std::vector<short> pcm(resampled.size());
  src_float_to_short_array(resampled.data(), pcm.data(), static_cast<int>(pcm.size()));

  std::string raw;
  raw.reserve(pcm.size() * 2);
  for (short s : pcm) {
    const auto u = static_cast<uint16_t>(s);
    raw += static_cast<char>(u & 0xFF);
    raw += static_cast<char>(u >> 8);
  }
  return raw;
}

}  // namespace dubcast
