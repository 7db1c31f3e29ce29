/*
 * Builds the mix block by block: clips first, then the background at its ducked gain, the overall
 * gain, and last the limiter if there is one, before the sink gets the samples. The clip and duck
 * cursors carry their places from block to block, which requires the blocks to run forward without
 * gaps. Both cursors are new in each call and the background is rewound, so the same layers can be
 * streamed again.
 */
#include "cmd/dubcast/timeline/mix_stream.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cmd/dubcast/audio/true_peak_limiter.h"
#include "cmd/dubcast/clips/clip_file.h"

namespace dubcast {
namespace {

constexpr int64_t kBlockSamples = int64_t{1} << 16;

// Copies the parts of the placed clips that fall in [from, from + block.size()).
struct ClipCursor {
  const Mix* mix = nullptr;
  size_t next = 0;           // the first clip not yet copied whole
  size_t loaded = SIZE_MAX;  // the clip whose samples the buffer holds
  audio::PCMAudio buffer;
};

// Adds to what the block holds, so the caller must zero it first.
base::Result<void> addClips(ClipCursor& cursor, int64_t from, std::span<double> block) {
  const std::vector<SegmentInfo>& clips = cursor.mix->segments;
  const int64_t to = from + static_cast<int64_t>(block.size());
  // Clips are in order of their starts, so the first one at or past the block's end stops the
  // search.
  for (size_t j = cursor.next; j < clips.size() && clips[j].RenderStart < to; j++) {
    const SegmentInfo& clip = clips[j];
    const int64_t first = std::max(from, clip.RenderStart);
    const int64_t last = std::min(to, clip.RenderEnd);
    if (first < last) {
      // A clip that spans several blocks is loaded once. The initial SIZE_MAX matches no index, so
      // the first clip is loaded too.
      if (cursor.loaded != j) {
        TRY_VOID(loadTrimmedClip(clip.Path, clip.Length, cursor.buffer));
        cursor.loaded = j;
      }
      const double divisor = cursor.mix->divisor;
      for (int64_t t = first; t < last; t++) {
        block[static_cast<size_t>(t - from)] +=
            cursor.buffer.Data[static_cast<size_t>(t - clip.RenderStart)] / divisor;
      }
    }
    // A clip reaching past this block stays next in line, and the following block goes on with it.
    if (clip.RenderEnd <= to) cursor.next = j + 1;
  }
  return {};
}

}  // namespace

base::Result<void> streamMix(const MixLayers& layers, const SampleSink& sink) {
  ClipCursor clips{layers.mix};
  DuckCursor duck{&layers.mix->segments};
  if (layers.background != nullptr) TRY_VOID(rewindBackground(*layers.background));
  std::vector<double> block;
  std::vector<double> under;
  std::vector<double> gains;
  std::optional<TruePeakLimiter> limiter;
  if (layers.peakCeiling > 0) limiter.emplace(layers.peakCeiling, layers.mix->sampleRate);
  std::vector<double> limited;
  for (int64_t from = 0; from < layers.totalSamples; from += kBlockSamples) {
    // The last block is shorter: 100000 samples come as 65536 and 34464.
    const auto n = static_cast<size_t>(std::min(kBlockSamples, layers.totalSamples - from));
    block.assign(n, 0.0);
    TRY_VOID(addClips(clips, from, block));
    if (layers.background != nullptr) {
      under.resize(n);
      gains.resize(n);
      // Read in each block, speech or not: no position is passed, so the background keeps in step
      // only by being read on.
      TRY_VOID(readBackground(*layers.background, under));
      duckGains(layers.ducking, duck, from, gains);
      for (size_t i = 0; i < n; i++) block[i] += under[i] * gains[i];
    }
    if (layers.gain != 1) {
      for (double& x : block) x *= layers.gain;
    }
    if (!limiter) {
      TRY_VOID(sink(block));
      continue;
    }
    limited.clear();
    limiter->process(block, limited);
    if (!limited.empty()) TRY_VOID(sink(limited));
  }
  // Brings out the samples the limiter still holds; without this the end of the mix would be
  // missing.
  if (limiter) {
    limited.clear();
    limiter->finish(limited);
    if (!limited.empty()) TRY_VOID(sink(limited));
  }
  return {};
}

}  // namespace dubcast
