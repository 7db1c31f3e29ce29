// SRT timing: time stamps ("01:02:03,456"), shifting a part's timing lines
// by the part's place in the whole input, and one running cue numbering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace transcribe {

// Reads "hh:mm:ss,mmm" (each field up to its digit count, none limited to
// its usual range); text after the milliseconds is ignored.
base::Result<base::Duration> parseSRTTime(std::string_view s);

// "hh:mm:ss,mmm", truncated to the millisecond; hours take more digits from 100 on.
std::string formatDuration(base::Duration d);

// Every line holding a timing pair becomes that pair (its first one) moved
// by offset; other lines pass unchanged; every line ends with "\n".
std::string offsetSRT(std::string_view srt, base::Duration offset);

// Whether text reads as SRT: blank lines only (nothing said), or opening with
// a cue number and its timing line. Fails with "not SRT: <first line
// quoted, at most 80 bytes of it>": a page or message answered in its place.
base::Result<void> checkSRT(std::string_view text);

// Appends srt to out line by line: blank lines as empty lines, a line of
// digits only just before a timing line as the next cue number, others as
// they are. The part's leading blank lines are dropped and exactly one blank
// line put between it and what out holds; a part with no text adds nothing.
// Returns the counter for the next part.
int64_t appendRenumbered(std::string& out, std::string_view srt, int64_t next);

}  // namespace transcribe
