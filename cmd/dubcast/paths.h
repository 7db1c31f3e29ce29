#pragma once

#include <string>

namespace dubcast {

// dir and name joined with a slash, the result cleaned of "." and ".."
// elements and repeated slashes; an empty dir gives name alone.
std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace dubcast
