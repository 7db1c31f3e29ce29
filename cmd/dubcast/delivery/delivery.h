// What the output is made of beyond the dub's own WAV file: its format by
// extension, the video it is laid onto, the background kept under it and
// its loudness. Everything that can be found wrong with these is found by
// prepareDelivery, before the first clip is made.
#pragma once

#include <optional>
#include <string>

#include "cmd/dubcast/delivery/background_track.h"
#include "cmd/dubcast/delivery/delivery_options.h"
#include "cmd/dubcast/delivery/ffmpeg_tool.h"
#include "cmd/dubcast/delivery/media_probe.h"
#include "cmd/dubcast/delivery/output_target.h"
#include "cmd/dubcast/delivery/scratch_folder.h"
#include "cmd/dubcast/report.h"
#include "cmd/dubcast/timeline/mixer.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct Delivery {
  OutputTarget target;
  ScratchFolder scratch;                      // made when a video or a background needs it
  FfmpegTools tools;                          // found when a video or a background needs them
  std::optional<MediaInfo> video;             // the video to dub, which the output then is
  std::string backgroundSource;               // checked here, decoded once the mix is made
  std::optional<BackgroundTrack> background;  // as long as the output, no longer
};

// The output's target; with a video or a background, ffmpeg found, the
// video probed and the background checked; the scratch folder they need is
// made in scratchParent. Errors name the file at fault.
base::Result<Delivery> prepareDelivery(const DeliveryOptions& options,
                                       const std::string& scratchParent, int64_t sampleRate);

// Writes the mix as the output and reports what was made.
base::Result<void> deliverMix(const Mix& mix, Delivery& delivery, const DeliveryOptions& options,
                              Report& report);

}  // namespace dubcast
