// One planned clip of a run: its place on the timeline, what it says, and
// the checksum that names its file in the clip cache.
#pragma once

#include <string>

#include "internal/base/core/duration.h"

namespace dubcast {

struct AudioSegment {
  std::string Path;  // TempDir joined with Checksum and the clip extension
  base::Duration StartTime{0};
  base::Duration EndTime{0};
  std::string Text;
  std::string Checksum;  // 32 lowercase hex digits
  double Speed = 1;
  std::string Speaker;  // the cue's speaker; empty when it names none
  std::string Voice;    // the voice its speaker is mapped to, as written; empty: the default voice
};

}  // namespace dubcast
