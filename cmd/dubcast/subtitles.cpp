/*
 * Picks a subtitle parser from the path's extension, and builds a one-cue list from bare text. The
 * extension is settled before the file is opened, so an unsupported name fails without reading,
 * and a parser's error comes back with the path put on it.
 */
#include "cmd/dubcast/subtitles.h"

#include <algorithm>

#include "internal/base/files.h"
#include "internal/base/text.h"

namespace dubcast {
namespace {

// A dot before the last slash belongs to a folder: "a.b/talk" gives "", "a.b/talk.VTT" gives
// ".vtt". Folding only A to Z keeps the result independent of the locale.
std::string lowerCaseExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  std::ranges::transform(extension, extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return extension;
}

}  // namespace

base::Result<Subtitles> readSubtitleFile(const std::string& path) {
  const std::string extension = lowerCaseExtension(path);
  const auto parse = extension == ".vtt" ? parseWebVTT : extension == ".srt" ? parseSRT : nullptr;
  if (parse == nullptr) {
    return base::fail(path + ": unsupported subtitle file extension " + base::quote(extension) +
                      " (use .vtt or .srt)");
  }
  const std::string content = TRY(base::readFile(path));
  auto cues = parse(content);
  if (!cues) return base::wrap(path, cues.error());
  return cues;
}

Subtitles buildSingleSegmentSubtitles(std::string text) {
  Cue cue;
  cue.EndTime = std::chrono::milliseconds(100);
  cue.Lines.push_back(CueLine{std::move(text)});
  return {std::move(cue)};
}

}  // namespace dubcast
