// Transcript to WebVTT: passages introduced by time ranges in video timecode
// (hh:mm:ss:ff at 25 frames per second) become cues, each in a voice span
// that names its speaker, their text escaped as WebVTT requires ("&amp;",
// "&lt;", "&gt;").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cuesmith {

struct Speakers {
  // The speaker of every cue, or with fromText of the cues before the first
  // passage that names one.
  std::string defaultName = "Speaker";
  // A passage whose first text line begins "Name: " (one to four words
  // before the colon) is spoken by Name; a passage without one keeps the
  // speaker of the passage before it.
  bool fromText = false;
};

// The whole WebVTT text for a whole transcript. Never fails: lines that are
// neither time ranges nor text are skipped.
std::string convertToVTT(std::string_view content, const Speakers& speakers = {});

// The same text handed to emit in pieces, in order, so that a large
// transcript never needs its whole output in memory.
void convertToVTT(std::string_view content, const std::function<void(std::string_view)>& emit,
                  const Speakers& speakers = {});

// "hh:mm:ss:ff" -> "hh:mm:ss.mmm". Frame numbers of 25 and more, and seconds
// or minutes of 60 and more, carry into the next unit, so the result is
// always a valid timestamp.
// A stamp that is not four colon-separated numbers is returned unchanged.
std::string convertTimestamp(std::string_view timestamp);

}  // namespace cuesmith
