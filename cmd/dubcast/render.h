// The render driver: puts every clip in place, pads, mixes and writes the
// output, regenerating too-long clips faster in automatic speed mode.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cmd/dubcast/config.h"
#include "cmd/dubcast/report.h"
#include "cmd/dubcast/run_summary.h"
#include "cmd/dubcast/script/segment.h"
#include "cmd/dubcast/script/subtitles.h"
#include "cmd/dubcast/speech/service_calls.h"
#include "internal/base/core/error.h"

namespace dubcast {

// segments is changed in place when a clip is regenerated at a new speed;
// progress is reported in segment order however many clips are made at once
// (Jobs), and a bar over the clips drawn on progressBar when not null.
base::Result<RunSummary> processSegments(std::vector<AudioSegment>& segments, const Config& config,
                                         const std::string& apiKey, const Subtitles& subs,
                                         Report& report, const ServiceCalls& calls = {},
                                         std::ostream* progressBar = nullptr);

}  // namespace dubcast
