// The process's environment: one variable read, and the environment a child
// process is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// The value of a variable; empty when it is not set.
std::string environmentValue(const std::string& name);

// Whether the variable's name says it holds a secret: the services' keys
// and the S3 credentials by name, and whatever by its name is a key, token,
// secret or password. Compared without regard to case, as Windows reads
// names.
bool holdsSecret(std::string_view name);

// This process's environment ("NAME=value" each) less the variables that
// hold secrets: a child needs none of them, and a converter may print or
// log what it was given.
std::vector<std::string> childEnvironment();

}  // namespace base
