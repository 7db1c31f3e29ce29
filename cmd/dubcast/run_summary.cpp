/*
 * Gathers the figures for a run's closing line. While clips are made, noteClip records a source
 * for each segment; once the mix is done, summarise counts those sources and measures delays from
 * the mix, and runSummaryLine turns the result into text.
 */
#include "cmd/dubcast/run_summary.h"

#include <fmt/format.h>

#include <algorithm>

#include "cmd/dubcast/timeline/timeline.h"

namespace dubcast {

void noteClip(ClipOrigins& origins, size_t segment, const std::string& path, ClipSource source) {
  // Both vectors grow together, so an index that fits one fits the other.
  if (origins.paths.size() <= segment) {
    origins.paths.resize(segment + 1);
    origins.sources.resize(segment + 1);
  }
  // A later render finds the same clip in the cache; keeping the first source stops a synthesised
  // clip from being counted as a cached one.
  if (origins.paths[segment] == path) return;
  origins.paths[segment] = path;
  origins.sources[segment] = source;
}

RunSummary summarise(const Mix& mix, const ClipOrigins& origins, const std::string& output) {
  RunSummary summary{.output = output,
                     .length = renderedDuration(mix.totalSamples, mix.sampleRate)};
  for (const ClipSource source : origins.sources) {
    switch (source) {
      case ClipSource::LocalCache:
        summary.fromLocalCache++;
        break;
      case ClipSource::S3:
        summary.fromS3++;
        break;
      case ClipSource::Synthesised:
        summary.synthesised++;
        break;
    }
  }
  int64_t largestDelay = 0;  // in samples
  for (const SegmentInfo& info : mix.segments) {
    // A cue at 0 whose clip starts at sample 22050 is 22050 samples late, or 0.5s at 44100 Hz. A
    // clip that starts on time or early is not counted.
    const int64_t delay = info.RenderStart - samples(info.VTTStartTime, mix.sampleRate);
    if (delay <= 0) continue;
    summary.pushedBack++;
    largestDelay = std::max(largestDelay, delay);
  }
  // Measured as the mixer's "delayed by" lines measure it.
  summary.largestDelay = samplesToDuration(static_cast<double>(largestDelay), mix.sampleRate);
  return summary;
}

std::string runSummaryLine(const RunSummary& summary) {
  return fmt::format(
      "Summary: {}, {} long; clips: {} from the local cache, {} from S3, {} synthesised; {} "
      "pushed back, largest delay {}",
      summary.output, base::durationText(summary.length), summary.fromLocalCache, summary.fromS3,
      summary.synthesised, summary.pushedBack, base::durationText(summary.largestDelay));
}

}  // namespace dubcast
