// A shared library opened when a run first needs it rather than when the
// program starts, and kept open for the life of the process: the engines
// that only some runs use (the offline voice, the compressed outputs) cost
// the others nothing. POSIX builds; the Windows program carries them inside it.
#pragma once

#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace dubcast {

class SharedLibrary {
 public:
  // Opens file (a soname); what names the library in errors: "<what> could
  // not be loaded: <the loader's reason>".
  static base::Result<SharedLibrary> open(const char* file, std::string_view what);

  // Sets entry to the library's function of that name.
  template <typename Function>
  base::Result<void> find(const char* name, Function& entry) const {
    entry = reinterpret_cast<Function>(symbol(name));
    if (entry == nullptr) return missing(name);
    return {};
  }

 private:
  explicit SharedLibrary(void* handle, std::string_view what) : handle_(handle), what_(what) {}
  void* symbol(const char* name) const;
  std::unexpected<base::Error> missing(const char* name) const;

  void* handle_;
  std::string what_;
};

// The entry points that open() finds, found on the first call and kept for
// the life of the process, as is a failure to find them.
template <typename Entries, base::Result<Entries> (*open)()>
base::Result<const Entries*> entriesOnce() {
  static const base::Result<Entries> entries = open();
  if (!entries) return std::unexpected(entries.error());
  return &*entries;
}

}  // namespace dubcast
