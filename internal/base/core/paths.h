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

// The last element of path: what follows its last separator, or path
// itself when it has none ("talks/intro.wav" -> "intro.wav").
std::string_view baseName(std::string_view path);

// The extension of path's last element, from its last dot ("a/talk.MP3" ->
// ".MP3"); empty when that element has no dot or only starts with one
// (".hidden").
std::string_view extensionOf(std::string_view path);

// path without extensionOf(path).
std::string_view withoutExtension(std::string_view path);

// The shortest equivalent path: repeated separators and "." elements
// removed, ".." elements resolved against the element before them where
// there is one (and dropped at the root). An empty path becomes ".".
std::string cleanPath(std::string_view path);

// dir and name joined by the platform's separator and cleaned; an empty dir
// yields name cleaned.
std::string joinPath(std::string_view dir, std::string_view name);

// path as an argument of a program that takes "-x" for an option and
// "name:rest" for a protocol or URL (ffmpeg and ffprobe): "./" goes before a
// relative path that starts with a dash or whose first element holds a
// colon (a Windows drive letter is none), so that it names the same file and
// nothing else.
std::string fileArgument(const std::string& path);

}  // namespace base
