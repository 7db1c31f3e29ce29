#include "cmd/transcribe/kept_transcript.h"

#include <fmt/format.h>

#include "internal/base/crypto.h"
#include "internal/base/file.h"
#include "internal/base/files.h"
#include "internal/base/paths.h"

namespace transcribe {
namespace {

// The path less its extension (from the last dot of its last element).
std::string withoutExtension(const std::string& path) {
  const size_t separator = base::lastSeparator(path);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path;
  return path.substr(0, dot);
}

}  // namespace

base::Result<std::string> keptTranscriptPath(const std::string& partPath, const std::string& model,
                                             const std::string& language) {
  base::File part = TRY(base::openFile(partPath, base::OpenMode::Read));
  const std::string audio = TRY(base::sha256OfFile(part, partPath));
  // Lengths first, so that no model and language run into each other.
  const std::string digest = base::sha256(
      fmt::format("{}:{}\n{}:{}\n", model.size(), model, language.size(), language) + audio);
  std::string name = withoutExtension(partPath) + ".";
  for (size_t i = 0; i < 16; i++)
    name += fmt::format("{:02x}", static_cast<unsigned char>(digest[i]));
  return name + ".srt";
}

std::optional<std::string> readKeptTranscript(const std::string& path) {
  if (base::pathKind(path) != base::PathKind::Regular) return std::nullopt;
  auto text = base::readFile(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

void keepTranscript(const std::string& path, const std::string& text) {
  (void)base::replaceFile(path, text, 0644);
}

}  // namespace transcribe
