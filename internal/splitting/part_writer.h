// Writes the parts as the frames stream in. The frames go straight into the
// current part's file; when a part ends before the last frame written (at a
// pause that lies behind), the frames after its end move into the next
// part's file, so nothing but the current read block is held in memory.
//
// A part is never written over the file being read, nor through a symbolic
// link, into a pipe or into another user's file planted under a part's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "internal/audio/audio_format.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"
#include "internal/splitting/split.h"

namespace splitting {

struct PartWriter {
  std::string outDir;
  audio::AudioFormat format;
  base::FileId input;           // the file being read
  std::vector<Segment> parts;   // the finished parts
  unsigned permissions = 0666;  // of each part's file when it is new, before the mask

  // The part being written: its file (not open before its first frame),
  // its first frame in the input and the frames written to it so far.
  base::File file;
  int64_t start = 0;
  int64_t frames = 0;

  std::vector<char> moveBuffer;  // carries frames from one part's file to the next

  PartWriter(std::string outDir, audio::AudioFormat format, base::FileId input);
};

// Fails when a file of the output folder under a name that a part could
// take is the input, so that such a run stops before any part is written.
// (Each part's file is checked again as it is created.)
base::Result<void> checkInputIsNoPart(const PartWriter& writer);

// Appends whole frames to the current part, creating its file first.
base::Result<void> appendFrames(PartWriter& writer, std::span<const uint8_t> bytes);

// Ends the current part before input frame end (after its first frame, at
// most at the last frame appended + 1); the frames after end begin the next.
base::Result<void> endPart(PartWriter& writer, int64_t end);

// The input's frames as they lie in its file.
struct PartSource {
  base::File& file;
  uint64_t dataOffset = 0;  // where the first frame starts
  size_t frameSize = 0;
};

// Writes the part from the current part's first frame up to frame end
// (exclusive) of source, copied file to file, and makes end the next part's
// first frame. A part cut short by the file's end is removed, and fails.
base::Result<void> copyPart(PartWriter& writer, const PartSource& source, int64_t end);

// Ends the last part, if it has frames.
base::Result<void> finishParts(PartWriter& writer);

// Removes the part being written, when the input fails before its end, so
// that no file with a part's name and header holds less than the part.
void discardPart(PartWriter& writer);

}  // namespace splitting
