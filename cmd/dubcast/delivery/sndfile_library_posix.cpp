/*
 * Fills the table of libsndfile functions from the shared library at run time, so callers go
 * through its pointers.
 */
#include "cmd/dubcast/delivery/sndfile_library.h"

#include "cmd/dubcast/shared_library.h"

namespace dubcast {
namespace {

// The first name that cannot be found ends the function with its error, so a caller never gets a
// table with an entry left null.
base::Result<SndfileLibrary> open() {
  const SharedLibrary library = TRY(SharedLibrary::open("libsndfile.so.1", "libsndfile"));
  SndfileLibrary sndfile{};
  TRY_VOID(library.find("sf_open_virtual", sndfile.openVirtual));
  TRY_VOID(library.find("sf_command", sndfile.command));
  TRY_VOID(library.find("sf_write_short", sndfile.writeShort));
  TRY_VOID(library.find("sf_write_float", sndfile.writeFloat));
  TRY_VOID(library.find("sf_write_double", sndfile.writeDouble));
  TRY_VOID(library.find("sf_close", sndfile.close));
  TRY_VOID(library.find("sf_strerror", sndfile.strerror));
  TRY_VOID(library.find("sf_error_number", sndfile.errorNumber));
  return sndfile;
}

}  // namespace

base::Result<const SndfileLibrary*> sndfileLibrary() { return entriesOnce<SndfileLibrary, open>(); }

}  // namespace dubcast
