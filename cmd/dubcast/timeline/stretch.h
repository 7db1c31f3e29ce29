// Time-stretching of speech: a clip made faster without a change of pitch,
// by Rubber Band.
#pragma once

#include <span>
#include <vector>

namespace dubcast {

// The samples (one channel at sampleRate, full scale +-1.0) played factor
// times as fast (factor >= 1), pitch kept: about samples.size() / factor
// samples, limited to full scale. Rubber Band runs offline (the whole clip
// studied first, for an exact length) with its finer engine, the one made
// for voices: soft onsets and gliding pitch.
std::vector<double> stretchSpeech(std::span<const double> samples, int sampleRate, double factor);

// Whether this build stretches: false where it was built without Rubber
// Band (the Windows build), which refuses --fit stretch.
bool canStretch();

}  // namespace dubcast
