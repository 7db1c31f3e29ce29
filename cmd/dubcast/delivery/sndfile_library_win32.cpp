#include "cmd/dubcast/delivery/sndfile_library.h"

namespace dubcast {

// The Windows program carries libsndfile inside it.
base::Result<const SndfileLibrary*> sndfileLibrary() {
  static const SndfileLibrary sndfile{&sf_open_virtual, &sf_command,      &sf_write_short,
                                      &sf_write_float,  &sf_write_double, &sf_close,
                                      &sf_strerror,     &sf_error_number};
  return &sndfile;
}

}  // namespace dubcast
