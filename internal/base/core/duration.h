// Durations: signed 64-bit nanosecond counts, their text form ("1h0m2s",
// "1.5µs", "300ms") and the parsing of duration text ("1m30s", "-1.5h").
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace base {

using Duration = std::chrono::nanoseconds;

// The text form: "0s"; below one second one number with ns, µs or ms;
// otherwise hours, minutes and seconds with leading zero units left out.
std::string durationText(Duration d);

// Parses an optionally signed sequence of decimal numbers, each with an
// optional fraction and a unit (ns, us, µs, ms, s, m, h); a bare 0 is valid.
Result<Duration> parseDuration(std::string_view text);

}  // namespace base
