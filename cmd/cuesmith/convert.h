// Transcript to WebVTT: passages introduced by time ranges in video timecode
// (hh:mm:ss:ff at 25 frames per second) become cues, each in a voice span
// that names its speaker, their text escaped as WebVTT requires ("&amp;",
// "&lt;", "&gt;").
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace cuesmith {

struct Speakers {
  // The speaker of every cue, or with fromText of the cues before the first
  // passage that names one.
  std::string defaultName = "Speaker";
  // A passage whose first text line begins "Name: " is spoken by Name, when
  // Name looks like one: one to four words, none starting with a lower-case
  // letter, so that "The answer is simple: ..." stays spoken text. A passage
  // without one keeps the speaker of the passage before it.
  bool fromText = false;
};

// The whole WebVTT text for a whole transcript. Lines that are neither time
// ranges nor text are skipped; the text after a time range on its own line
// is the first line of its passage. Errors name the line: a frame number of
// 25 or more, a range that ends before it starts.
base::Result<std::string> convertToVTT(std::string_view content, const Speakers& speakers = {});

// The same text handed to emit in pieces, in order, so that a large
// transcript never needs its whole output in memory. Returns the number of
// cues written.
base::Result<size_t> convertToVTT(std::string_view content,
                                  const std::function<void(std::string_view)>& emit,
                                  const Speakers& speakers = {});

// "hh:mm:ss:ff" -> "hh:mm:ss.mmm". Seconds or minutes of 60 and more carry
// into the next unit, so the result is always a valid timestamp.
// A stamp that is not four colon-separated numbers, or whose frame number
// is not below 25, is returned unchanged.
std::string convertTimestamp(std::string_view timestamp);

}  // namespace cuesmith
