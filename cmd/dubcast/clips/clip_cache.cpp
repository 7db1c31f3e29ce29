/*
 * Puts the audio clip of one script segment at its path, taking it from the cheapest place that
 * has it. processSegment tries the local path, then the bucket if one is named, then synthesis by
 * an offline voice or the speech service. Bucket trouble only prints a warning and control falls
 * through to the next step, while an error from the local look-up or from synthesis ends the
 * segment. The object key is the base name of the clip path, so an upload by one run is what a
 * later run's check finds. Each S3 helper opens its own session and keeps nothing between calls.
 */
#include "cmd/dubcast/clips/clip_cache.h"

#include <fmt/format.h>

#include <cmath>

#include "cmd/dubcast/clips/clip_audio.h"
#include "cmd/dubcast/clips/clip_check.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "cmd/dubcast/speech/output_format.h"
#include "cmd/dubcast/speech/service_clip.h"
#include "cmd/dubcast/speech/voice_map.h"
#include "cmd/dubcast/speech/voices.h"
#include "internal/audio/wav.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"
#include "internal/s3/client.h"
#include "internal/s3/session.h"

namespace dubcast {
namespace {

constexpr const char* kModelID = "eleven_multilingual_v2";

// Two decimals; the special values as NaN, +Inf and -Inf.
std::string speedText(double speed) {
  return std::isfinite(speed) ? fmt::format("{:.2f}", speed) : base::floatText(speed);
}

// The neighbours' texts go along as context. The first segment leaves PreviousText unset and the
// last leaves NextText unset.
TTSRequest ttsRequest(const std::vector<AudioSegment>& segments, size_t i,
                      const SpeechOptions& speech) {
  const AudioSegment& segment = segments[i];
  TTSRequest req{.Text = segment.Text, .ModelID = kModelID, .OutputFormat = speech.OutputFormat};
  if (i > 0) req.PreviousText = segments[i - 1].Text;
  if (i + 1 < segments.size()) req.NextText = segments[i + 1].Text;
  // A speed of exactly 1.0 sends no voice settings at all, while 1.1 sends an object holding just
  // that speed.
  if (segment.Speed != 1.0) req.VoiceSettings = VoiceSettings{segment.Speed};
  return req;
}

// An offline voice gives PCM at the clip rate.
base::Result<void> speakOffline(const std::string& voice, const AudioSegment& segment, size_t k) {
  auto audio = espeakSpeech(voice, segment.Text, segment.Speed);
  if (!audio) {
    // Only this error is wrapped with the segment number, because savePCMClip already names the
    // segment in its own.
    return base::wrap(fmt::format("failed to generate audio for segment {}", k), audio.error());
  }
  return savePCMClip(*audio, kClipSampleRate, segment.Path, k);
}

}  // namespace

base::Result<ClipSource> processSegment(const std::vector<AudioSegment>& segments, size_t i,
                                        const SpeechOptions& speech, const ClipOptions& clips,
                                        const std::string& apiKey, Report& report,
                                        const ServiceCalls& calls) {
  const AudioSegment& segment = segments[i];
  const size_t n = segments.size();
  // Messages count segments from 1, while i indexes the vector from 0.
  const size_t k = i + 1;

  // This must run before the other sources: it also moves an unusable file at the path aside, to a
  // name ending in .bad, which clears the path for the new clip.
  bool found = TRY(takeLocalClip(segment.Path, report));
  // Returned only if a clip is found. When the local look-up fails, the download below is the one
  // thing that can still set found, so S3 is then right.
  const ClipSource source = found ? ClipSource::LocalCache : ClipSource::S3;
  if (found) report.note("Segment {}/{} found in local cache: {}", k, n, segment.Path);

  const std::string key(base::baseName(segment.Path));
  if (!found && !clips.S3Bucket.empty()) {
    auto exists = checkS3ForFile(clips.S3Bucket, key, calls.retrying);
    // A failed check counts as "not there": the clip is synthesised and the upload is still tried
    // afterwards.
    if (!exists) report.warning("Error checking S3: {}", exists.error().message);
    if (exists && *exists) {
      report.note("Segment {}/{} found in S3 bucket, downloading...", k, n);
      report.flush();
      // A download that fails or brings no usable clip is made here instead.
      auto downloaded = downloadFromS3(clips.S3Bucket, key, segment.Path, maxClipFileSize(segment),
                                       calls.retrying);
      if (!downloaded) {
        report.warning("Failed to download segment from S3: {}", downloaded.error().message);
      }
      found = downloaded.has_value();
    }
  }
  // Leaving here also means that a clip just downloaded is not uploaded again.
  if (found) {
    report.note("Using cached segment {}/{}: {}", k, n, segment.Path);
    return source;
  }

  if (segment.Speed != 1.0) {
    report.note("Using speed {} for segment {}", speedText(segment.Speed), k);
  }
  report.note(
      "Generating audio for segment {}/{} (from {} to {}) in {} format using voice {}... {}", k, n,
      base::durationText(segment.StartTime), base::durationText(segment.EndTime),
      speech.OutputFormat, voiceLabel(segment, speech), segment.Text);
  report.flush();
  const std::string& voice = voiceOf(segment, speech);
  // The offline voice needs no key, context or output format; those go to the service alone.
  TRY_VOID(isEspeakVoice(voice)
               ? speakOffline(voice, segment, k)
               : synthesiseClip(apiKey, getVoiceID(voice), ttsRequest(segments, i, speech),
                                segment.Path, k, calls));
  report.note("Created segment {}: {}", k, segment.Path);

  if (!clips.S3Bucket.empty()) {
    report.note("Uploading segment {} to S3 bucket {}...", k, clips.S3Bucket);
    report.flush();
    // The clip is already in place locally, so a failed upload costs a warning and not the
    // segment.
    if (auto uploaded = uploadToS3(clips.S3Bucket, key, segment.Path, calls.retrying); !uploaded) {
      report.warning("Failed to upload segment to S3: {}", uploaded.error().message);
    }
  }
  return ClipSource::Synthesised;
}

base::Result<bool> checkS3ForFile(const std::string& bucket, const std::string& key,
                                  const base::Retrying& retrying) {
  const auto session = s3::newSession();
  if (!session) return base::wrap("failed to create AWS session", session.error());
  const auto head = s3::headObject(*session, bucket, key, retrying);
  if (!head) return base::wrap("error checking S3", head.error());
  // An outer error is a check that failed; an empty inner value is the service's answer that there
  // is no such object.
  return head->has_value();
}

// For a text that takes at most 30 s, the limit at speed 1 is 44 header bytes + 30 * 44100 * 2 =
// 2646044. Speed 0.5 doubles the time, giving 5292044.
std::uint64_t maxClipFileSize(const AudioSegment& segment) {
  // Speeds above 1 count as 1, so they never lower the limit. The floor of 0.05 keeps zero,
  // negative and NaN speeds out of the division and caps the stretch at 20 times.
  const double speed = segment.Speed >= 0.05 ? std::min(1.0, segment.Speed) : 0.05;
  const auto slowed = std::chrono::duration_cast<base::Duration>(
      std::chrono::duration<double>(longestClip(segment.Text)) / speed);
  return audio::kHeaderSize + answerBytes({.SampleRate = kClipSampleRate}, slowed);
}

base::Result<void> downloadFromS3(const std::string& bucket, const std::string& key,
                                  const std::string& destPath, std::uint64_t maxSize,
                                  const base::Retrying& retrying) {
  const auto session = s3::newSession();
  if (!session) return base::wrap("failed to create AWS session", session.error());
  auto file = base::createPendingFile(destPath, 0666);
  if (!file) return base::wrap("failed to create file", file.error());
  if (auto got = s3::getObject(*session, bucket, key, file->file, maxSize, retrying); !got) {
    return base::wrap("failed to download file", got.error());
  }
  // Checked while still under the temporary name, so that a bad object never shows up at destPath,
  // where a later run would take it for a cached clip.
  if (auto clip = checkClip(file->file); !clip) {
    return base::wrap(fmt::format("s3://{}/{} is not a usable clip", bucket, key), clip.error());
  }
  if (auto committed = file->commit(); !committed) {
    return base::wrap("failed to download file", committed.error());
  }
  return {};
}

base::Result<void> uploadToS3(const std::string& bucket, const std::string& key,
                              const std::string& filePath, const base::Retrying& retrying) {
  const auto session = s3::newSession();
  if (!session) return base::wrap("failed to create AWS session", session.error());
  auto file = base::openFile(filePath, base::OpenMode::Read);
  if (!file) return base::wrap("failed to open file", file.error());
  auto put = s3::putObject(*session, bucket, key, *file, retrying);
  if (!put) return base::wrap("failed to upload file", put.error());
  return {};
}

}  // namespace dubcast
