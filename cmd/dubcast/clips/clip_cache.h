// The clip cache: each segment's clip comes from the local folder, else the
// S3 bucket, else the speech service (then it is uploaded). A clip is
// written under a temporary name and renamed into place only when complete,
// so an interrupted run never leaves a file that looks like a finished clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/dubcast/clips/clip_options.h"
#include "cmd/dubcast/clips/clip_source.h"
#include "cmd/dubcast/report.h"
#include "cmd/dubcast/script/segment.h"
#include "cmd/dubcast/speech/service_calls.h"
#include "cmd/dubcast/speech/speech_options.h"
#include "internal/base/core/error.h"

namespace dubcast {

// Puts segments[i]'s clip at its Path, reporting where it came from.
// Several segments may be made at once: each writes only its own clip.
base::Result<ClipSource> processSegment(const std::vector<AudioSegment>& segments, size_t i,
                                        const SpeechOptions& speech, const ClipOptions& clips,
                                        const std::string& apiKey, Report& report,
                                        const ServiceCalls& calls = {});

// True when the object exists, false (no error) when the service says it
// does not; errors: "failed to create AWS session: %v", "error checking S3: %v".
base::Result<bool> checkS3ForFile(const std::string& bucket, const std::string& key,
                                  const base::Retrying& retrying = base::noRetries());

// Errors: "failed to create AWS session: %v", "failed to create file: %v",
// "failed to download file: %v" (also for an object beyond maxSize),
// "s3://<bucket>/<key> is not a usable clip: %v". destPath appears only once
// complete and checked as a clip.
base::Result<void> downloadFromS3(const std::string& bucket, const std::string& key,
                                  const std::string& destPath, std::uint64_t maxSize,
                                  const base::Retrying& retrying = base::noRetries());

// The largest clip file of a segment: as long as its text can take to say,
// longer still at a speed under 1.
std::uint64_t maxClipFileSize(const AudioSegment& segment);

// Errors: "failed to create AWS session: %v", "failed to open file: %v",
// "failed to upload file: %v".
base::Result<void> uploadToS3(const std::string& bucket, const std::string& key,
                              const std::string& filePath,
                              const base::Retrying& retrying = base::noRetries());

}  // namespace dubcast
