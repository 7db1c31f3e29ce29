/*
 * Fills a table of the engine's functions from its shared library, all or nothing: the first name
 * not found ends open() with an error, so no caller gets a table with a null entry.
 */
#include "cmd/dubcast/shared_library.h"
#include "cmd/dubcast/speech/espeak_library.h"

namespace dubcast {
namespace {

base::Result<EspeakLibrary> open() {
  // The soname of the interface that speak_lib.h declares.
  const SharedLibrary library = TRY(SharedLibrary::open("libespeak-ng.so.1", "espeak-ng"));
  EspeakLibrary engine{};
  TRY_VOID(library.find("espeak_Initialize", engine.initialize));
  TRY_VOID(library.find("espeak_SetSynthCallback", engine.setSynthCallback));
  TRY_VOID(library.find("espeak_SetVoiceByName", engine.setVoiceByName));
  TRY_VOID(library.find("espeak_SetParameter", engine.setParameter));
  TRY_VOID(library.find("espeak_Synth", engine.synth));
  TRY_VOID(library.find("espeak_Synchronize", engine.synchronize));
  // The pointers outlive the local library object, since SharedLibrary has no destructor that
  // closes its handle.
  return engine;
}

}  // namespace

base::Result<const EspeakLibrary*> espeakLibrary() { return entriesOnce<EspeakLibrary, open>(); }

}  // namespace dubcast
