// A catalogue of talks to dub, one JSON object per line (JSON Lines), and
// the one talk a job of a batch engine dubs: the one at the job's index.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/error.h"

namespace dubcatalogue {

// A line's fields, each a path or an s3://bucket/key URL but the voice and
// the language.
struct Talk {
  std::string subtitles;   // "subtitles": the WebVTT or SRT file
  std::string output;      // "output": where the dub goes
  std::string language;    // "language": the dub's language (ISO 639-2), its track's tag
  std::string voice;       // "voice", or
  std::string voiceMap;    // "voice_map": one of the two
  std::string video;       // "video": optional, the video to dub
  std::string background;  // "background": optional, as --background takes it
};

// The talk at index (from 0) among the catalogue's lines that are not
// blank. Errors, naming the catalogue by name and the line by its number:
// an index past the end, a line that is no JSON object, a field that is
// missing, empty, not a string or unknown.
base::Result<Talk> talkAt(std::string_view catalogue, std::size_t index, const std::string& name);

// dubcast's options for the talk, each as --name=value so that no value is
// ever read as an option.
std::vector<std::string> dubcastArguments(const Talk& talk);

// The index given, else the batch engine's: JOB_COMPLETION_INDEX
// (Kubernetes Indexed Jobs), then AWS_BATCH_JOB_ARRAY_INDEX (AWS Batch
// array jobs). Errors: none of them, or one that is no whole number from 0.
base::Result<std::size_t> jobIndex(const std::optional<std::string>& given);

}  // namespace dubcatalogue
