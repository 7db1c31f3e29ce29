#include "cmd/dubcast/speech/service_clip.h"

#include <fmt/format.h>

#include <optional>

#include "cmd/dubcast/clips/clip_audio.h"
#include "cmd/dubcast/speech/output_format.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

// The time a request takes besides the clip's own length: the service's
// synthesis runs faster than the clip plays, so this and the clip's
// longest plausible length bound one attempt.
constexpr auto kTimeBesidesTheClip = std::chrono::minutes(2);

// An answer kept in a file that is never renamed into place: removed when
// it goes.
struct Answer {
  base::PendingFile file;
  std::uint64_t size = 0;
};

base::InFlightLimit::Outcome outcomeOf(const base::AttemptResult<std::uint64_t>& result) {
  if (result) return base::InFlightLimit::Outcome::Success;
  return result.error().overloaded ? base::InFlightLimit::Outcome::Overloaded
                                   : base::InFlightLimit::Outcome::Other;
}

}  // namespace

base::Result<void> synthesiseClip(const std::string& apiKey, const std::string& voiceID,
                                  const TTSRequest& req, const std::string& path, size_t k,
                                  const ServiceCalls& calls) {
  auto generateFailed = [k](const base::Error& e) {
    return base::wrap(fmt::format("failed to generate audio for segment {}", k), e);
  };
  auto saveFailed = [k](const base::Error& e) {
    return base::wrap(fmt::format("failed to save audio segment {}", k), e);
  };
  const auto format = parseOutputFormat(req.OutputFormat);
  if (!format) return generateFailed(format.error());

  // An answer as long as the text can take to say, and the time to make it.
  const base::Duration longest = longestClip(req.Text);
  const AnswerLimits limits{answerBytes(*format, longest), kTimeBesidesTheClip + longest};
  std::optional<base::Error> saveError;  // a failure of our own, not the service's
  auto answer = base::withRetries<Answer>(
      calls.retrying, fmt::format("Segment {}", k), [&]() -> base::AttemptResult<Answer> {
        auto file = base::createPendingFile(path, 0600);
        if (!file) {
          saveError = file.error();
          return base::finalFailure(file.error());
        }
        base::InFlightSlot slot(calls.speech);
        auto size = attemptTextToSpeech(apiKey, voiceID, req, file->file, limits);
        slot.release(outcomeOf(size));
        if (!size) return std::unexpected(std::move(size.error()));
        return Answer{std::move(*file), *size};
      });
  if (!answer) return saveError ? saveFailed(*saveError) : generateFailed(answer.error());

  if (format->MP3) return saveMP3Clip(answer->file.file, longest, path, k);
  if (answer->size == 0) {
    return base::fail(fmt::format(
        "failed to convert raw PCM to PCMAudio for segment {}: raw PCM data is empty", k));
  }
  return savePCMFileClip(answer->file.file, format->SampleRate, path, k);
}

}  // namespace dubcast
