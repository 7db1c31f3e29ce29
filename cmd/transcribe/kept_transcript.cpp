/*
 * Finds, checks and stores the transcript kept beside an audio part. Its name comes from a SHA-256
 * over the model, the language and the hash of the part's bytes, so a change to one of them leads
 * to another file. What is found there is returned only if it passes checkSRT.
 */
#include "cmd/transcribe/kept_transcript.h"

#include <fmt/format.h>

#include "cmd/transcribe/srt.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/crypto.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/private_dir.h"

namespace transcribe {
namespace {}  // namespace

base::Result<std::string> keptTranscriptPath(const std::string& partPath, const std::string& model,
                                             const std::string& language) {
  base::File part = TRY(base::openFile(partPath, base::OpenMode::Read));
  const std::string audio = TRY(base::sha256OfFile(part, partPath));
  // Lengths first, so that no model and language run into each other.
  const std::string digest = base::sha256(
      fmt::format("{}:{}\n{}:{}\n", model.size(), model, language.size(), language) + audio);
  std::string name = std::string(base::withoutExtension(partPath)) + ".";
  // Half of the 32-byte digest is used, giving 32 hex digits.
  for (size_t i = 0; i < 16; i++)
    name += fmt::format("{:02x}", static_cast<unsigned char>(digest[i]));
  return name + ".srt";
}

base::Result<std::optional<std::string>> readKeptTranscript(const std::string& path) {
  // A missing file is an ordinary empty result, while trouble with an existing one is an error.
  if (!base::nameExists(path)) return std::nullopt;
  base::File file = TRY(base::openOwnFile(path));
  std::string text(TRY(file.size()), '\0');
  // Cuts the buffer to the bytes read, so that a short read leaves no zero bytes at the end.
  text.resize(TRY(file.read(text.data(), text.size())));
  if (auto srt = checkSRT(text); !srt) return base::wrap(path, srt.error());
  return text;
}

void keepTranscript(const std::string& path, const std::string& text) {
  (void)base::replaceFile(path, text, 0600);
}

}  // namespace transcribe
