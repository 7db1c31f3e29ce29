#include "cmd/dubcast/script/subtitles.h"

#include <algorithm>

#include "cmd/dubcast/script/cue_text.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

// Whether the first line is the WebVTT signature: "WEBVTT", alone or
// followed by a space or tab and any text.
bool startsWithWebVTTSignature(std::string_view content) {
  LineReader lines(content);
  std::string_view first;
  if (!lines.next(first) || !first.starts_with("WEBVTT")) return false;
  return first.size() == 6 || first[6] == ' ' || first[6] == '\t';
}

}  // namespace

base::Result<Subtitles> readSubtitleFile(const std::string& path) {
  const std::string extension = base::lowerAscii(base::extensionOf(path));
  const auto parse = extension == ".vtt" ? parseWebVTT : extension == ".srt" ? parseSRT : nullptr;
  if (parse == nullptr) {
    return base::fail(path + ": unsupported subtitle file extension " + base::quote(extension) +
                      " (use .vtt or .srt)");
  }
  const std::string content = TRY(base::readFile(path));
  auto cues = parse(content);
  if (cues && cues->empty() && parse == parseWebVTT && !startsWithWebVTTSignature(content)) {
    cues = parseSRT(content);  // a SubRip file saved under a WebVTT name
  }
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
