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

// Converts a transcript handed over in pieces of any size, a line free to
// span pieces, and hands the WebVTT text to emit in pieces of about a MiB:
// neither the transcript nor the text is ever held whole. Lines that are
// neither time ranges nor text are skipped; the text after a time range on
// its own line is the first line of its passage. Errors name the line: a
// frame number of 25 or more, a range that ends before it starts.
class VttConverter {
 public:
  using Emit = std::function<void(std::string_view)>;

  explicit VttConverter(Emit emit, const Speakers& speakers = {});

  base::Result<void> feed(std::string_view bytes);
  // Takes the last line when no line break ends it, ends the last cue and
  // hands over the rest of the text. Returns the number of cues written.
  base::Result<size_t> finish();

 private:
  base::Result<void> takeLine(std::string_view line);
  void addText(std::string_view text);
  void setSpeaker(std::string_view name);
  void endCue();

  Emit emit_;
  bool speakersFromText_;
  std::string vtt_ = "WEBVTT\n\n";  // text not yet handed to emit
  std::string partialLine_;         // the end of a piece, waiting for its line break
  size_t lineNumber_ = 0;
  std::string timestamp_;       // "start --> end" of the passage being read, empty before one
  std::string speakerTag_;      // "\n<v Name>", the name escaped
  bool passageStarts_ = false;  // the next text line is the first of a passage
  bool cueOpen_ = false;        // the passage's cue has text in vtt_
  size_t cues_ = 0;
};

// The whole WebVTT text for a whole transcript.
base::Result<std::string> convertToVTT(std::string_view content, const Speakers& speakers = {});

// The same text handed to emit in pieces, in order. Returns the number of
// cues written.
base::Result<size_t> convertToVTT(std::string_view content, const VttConverter::Emit& emit,
                                  const Speakers& speakers = {});

// "hh:mm:ss:ff" -> "hh:mm:ss.mmm". Seconds or minutes of 60 and more carry
// into the next unit, so the result is always a valid timestamp.
// A stamp that is not four colon-separated numbers, or whose frame number
// is not below 25, is returned unchanged.
std::string convertTimestamp(std::string_view timestamp);

}  // namespace cuesmith
