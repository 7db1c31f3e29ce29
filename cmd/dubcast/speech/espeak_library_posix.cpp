#include <dlfcn.h>

#include <string>

#include "cmd/dubcast/speech/espeak_library.h"

namespace dubcast {
namespace {

// The soname of the ABI that speak_lib.h declares.
constexpr const char* kLibraryFile = "libespeak-ng.so.1";

template <typename Function>
bool find(void* library, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(library, name));
  return entry != nullptr;
}

base::Result<EspeakLibrary> open() {
  void* library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return base::fail(std::string("espeak-ng could not be loaded: ") + dlerror());
  }
  EspeakLibrary engine{};
  if (!find(library, "espeak_Initialize", engine.initialize) ||
      !find(library, "espeak_SetSynthCallback", engine.setSynthCallback) ||
      !find(library, "espeak_SetVoiceByName", engine.setVoiceByName) ||
      !find(library, "espeak_SetParameter", engine.setParameter) ||
      !find(library, "espeak_Synth", engine.synth) ||
      !find(library, "espeak_Synchronize", engine.synchronize)) {
    return base::fail(std::string("espeak-ng's library is not one this program can use: ") +
                      dlerror());
  }
  return engine;  // the library stays open for the life of the process
}

}  // namespace

base::Result<const EspeakLibrary*> espeakLibrary() {
  static const base::Result<EspeakLibrary> engine = open();
  if (!engine) return std::unexpected(engine.error());
  return &*engine;
}

}  // namespace dubcast
