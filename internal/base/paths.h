// Lexical path handling: joined paths come out clean, the way they are
// printed ("slides//x/../" + "a.png" -> "slides/a.png").
#pragma once

#include <string>
#include <string_view>

namespace base {

// The shortest equivalent path: repeated slashes and "." elements removed,
// ".." elements resolved against the element before them where there is one
// (and dropped at the root). An empty path becomes ".".
std::string cleanPath(std::string_view path);

// dir and name joined by a slash and cleaned; an empty dir yields name cleaned.
std::string joinPath(std::string_view dir, std::string_view name);

}  // namespace base
