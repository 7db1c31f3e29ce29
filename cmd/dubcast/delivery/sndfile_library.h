// libsndfile's entry points that the compressed outputs use, opened when a
// run first needs them (see shared_library.h).
#pragma once

#include <sndfile.h>

#include "internal/base/core/error.h"

namespace dubcast {

struct SndfileLibrary {
  decltype(&sf_open_virtual) openVirtual;
  decltype(&sf_command) command;
  decltype(&sf_write_short) writeShort;
  decltype(&sf_write_float) writeFloat;
  decltype(&sf_write_double) writeDouble;
  decltype(&sf_close) close;
  decltype(&sf_strerror) strerror;
  decltype(&sf_error_number) errorNumber;
};

// The library, opened on the first call; the error says why it cannot be.
base::Result<const SndfileLibrary*> sndfileLibrary();

}  // namespace dubcast
