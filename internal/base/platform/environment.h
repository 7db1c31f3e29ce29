// The process's environment: one variable read, and the environment a child
// process is given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The value of a variable; empty when it is not set.
std::string environmentValue(const std::string& name);

// Whether a variable named name is among the allowed: each entry is a whole
// name, or a prefix when it ends with '*'. Compared without regard to case,
// as Windows reads names.
bool nameAllowed(std::string_view name, std::span<const std::string_view> allowed);

// The part of this process's environment ("NAME=value" each) that the
// converters a program starts use: where programs and libraries are, the
// user's folders and locale, the system's own variables. Everything else
// stays here, so that no key, password or address with credentials reaches
// a child, whatever its name.
std::vector<std::string> childEnvironment();

}  // namespace base
