// Work run in a fresh process, for libraries whose global state carries
// over from one call to the next: whatever the work changes ends with the
// process that did it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace base {

// One kind of work, named so that a fresh copy of the program can be told
// which to do: input bytes in, bytes or an error out.
struct FreshWork {
  std::string_view name;
  Result<std::string> (*run)(std::string_view input);
};

// Runs work on input in a fresh process and returns its bytes or its error.
// On POSIX the process is a fork of this one, which starts from this
// process's state; on Windows, which cannot fork, it is this program
// started again, which does the work through serveFreshWork.
Result<std::string> runInFreshProcess(const FreshWork& work, std::string_view input);

// For the start of main in a program that runs fresh work: when this
// process was started to do work of one of works, does it, answers on its
// standard output and gives the exit status; else nothing.
std::optional<int> serveFreshWork(std::span<const FreshWork> works);

}  // namespace base
