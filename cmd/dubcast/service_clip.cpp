/*
 * Makes one clip in a straight line: the format's name is checked, the service's answer is
 * streamed into a pending file, and that file goes to the MP3 or the PCM saver. Each step returns
 * at its first failure, worded as generating or saving, with the segment's number k.
 */
#include "cmd/dubcast/service_clip.h"

#include <fmt/format.h>

#include "cmd/dubcast/clip_audio.h"
#include "cmd/dubcast/output_format.h"
#include "internal/base/files.h"

namespace dubcast {

base::Result<void> synthesiseClip(const std::string& apiKey, const std::string& voiceID,
                                  const TTSRequest& req, const std::string& path, size_t k) {
  auto generateFailed = [k](const base::Error& e) {
    return base::wrap(fmt::format("failed to generate audio for segment {}", k), e);
  };
  auto saveFailed = [k](const base::Error& e) {
    return base::wrap(fmt::format("failed to save audio segment {}", k), e);
  };
  // Checked first, so a bad name fails before a file is made or a request is sent.
  const auto format = parseOutputFormat(req.OutputFormat);
  if (!format) return generateFailed(format.error());

  // Never renamed into place: removed when this returns.
  auto answer = base::createPendingFile(path, 0600);
  if (!answer) return saveFailed(answer.error());
  const auto size = textToSpeech(apiKey, voiceID, req, answer->file, maxAnswerBytes(*format));
  if (!size) return generateFailed(size.error());

  if (format->MP3) return saveMP3Clip(answer->file, path, k);
  // No samples means no clip; this must come before the file is mapped.
  if (*size == 0) {
    return base::fail(fmt::format(
        "failed to convert raw PCM to PCMAudio for segment {}: raw PCM data is empty", k));
  }
  const auto pcm = base::mapFile(answer->tempPath);
  if (!pcm) return saveFailed(pcm.error());
  return savePCMClip(pcm->bytes, format->SampleRate, path, k);
}

}  // namespace dubcast
