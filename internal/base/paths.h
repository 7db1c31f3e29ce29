// Lexical path handling: joined paths come out clean, the way they are
// printed ("slides//x/../" + "a.png" -> "slides/a.png"). On Windows the
// backslash separates path elements as the slash does, a path may start
// with a drive ("C:") or a share ("\\host\share"), and joined paths get
// backslashes.
#pragma once

#include <string>
#include <string_view>

namespace base {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether c separates path elements: the slash, and on Windows the
// backslash too.
constexpr bool isPathSeparator(char c) { return c == '/' || c == kPathSeparator; }

// The position of the last separator in path; npos when there is none.
size_t lastSeparator(std::string_view path);

// The shortest equivalent path: repeated separators and "." elements
// removed, ".." elements resolved against the element before them where
// there is one (and dropped at the root). An empty path becomes ".".
std::string cleanPath(std::string_view path);

// dir and name joined by the platform's separator and cleaned; an empty dir
// yields name cleaned.
std::string joinPath(std::string_view dir, std::string_view name);

// Whether the path starts with "name:" before its first separator, which a
// media tool such as ffmpeg takes for a protocol ("http:", "concat:"); a
// drive letter on Windows ("C:") is not one.
bool looksLikeProtocol(std::string_view path);

}  // namespace base
