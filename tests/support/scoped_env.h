// Environment variables set or removed for one test and restored after it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace kit::testing {

class ScopedEnv {
 public:
  using Changes = EnvChanges;

  explicit ScopedEnv(const Changes& changes) {
    for (const auto& [name, value] : changes) set(name, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }

  // A value sets the variable, nullopt removes it.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  Changes saved_;
};

}  // namespace kit::testing
