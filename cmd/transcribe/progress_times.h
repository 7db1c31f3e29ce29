// The times -progress adds once a part is done: how long the run has taken,
// and how long the rest will take at the pace of the parts so far, measured
// in seconds of audio, since parts differ in length.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "internal/base/core/duration.h"

namespace transcribe {

// The time left for audioLeft at the pace of spent for audioDone; empty
// without audio done, or without any left.
std::optional<base::Duration> estimateLeft(base::Duration spent, base::Duration audioDone,
                                           base::Duration audioLeft);

// " (12.3s elapsed, about 1m5s left)", or " (12.3s elapsed)" with nothing
// left: the elapsed time to the tenth of a second, the estimate to the second.
std::string timesText(base::Duration elapsed, std::optional<base::Duration> left);

}  // namespace transcribe
