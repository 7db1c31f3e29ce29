/*
 * Wraps the POSIX loader: the handle that open() gets is what symbol() searches.
 */
#include "cmd/dubcast/shared_library.h"

#include <dlfcn.h>

namespace dubcast {

base::Result<SharedLibrary> SharedLibrary::open(const char* file, std::string_view what) {
  // RTLD_NOW binds every function here, so an unmet dependency fails now and not in a later call.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return base::fail(std::string(what) + " could not be loaded: " + dlerror());
  }
  return SharedLibrary(handle, what);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

std::unexpected<base::Error> SharedLibrary::missing(const char* name) const {
  return base::fail(what_ + " could not be loaded: it has no " + name);
}

}  // namespace dubcast
