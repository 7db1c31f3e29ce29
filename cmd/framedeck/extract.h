// Sampling a video into numbered PNG frames with the outside program ffmpeg.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "internal/base/core/error.h"

namespace framedeck {

// The output pattern handed to ffmpeg: outDir joined with "frame_%06d.png".
// A "%" of the folder's name is doubled, and a relative path that ffmpeg
// would read as an option ("-x") or a protocol ("pipe:x") gets a leading
// "./", so that the frames land in the folder that was named.
std::string framePattern(const std::string& outDir);

// Creates, inside the existing folder outDir, a folder of this run's own,
// with a fresh name, for the frames: files already in outDir are never
// taken for frames, and two runs never meet. Returns the new folder's path.
base::Result<std::string> makeFrameFolder(const std::string& outDir);

// The filter that samples fps frames a second without ever repeating one:
// each frame written is one the video holds, numbered by its tick.
std::string samplingFilter(int64_t fps);

// ffmpeg's arguments: -i <video> -vf <samplingFilter> and the switches that
// name each frame file by its tick, then <pattern of frameDir>, after
// switches that keep its standard error for failures and have it report
// its progress on standard output.
std::vector<std::string> extractArguments(const std::string& video, const std::string& frameDir,
                                          int64_t fps);

// Told the count of frames sampled so far, as ffmpeg reports it.
using SampledFrames = std::function<void(int64_t frames)>;

// Runs ffmpeg with extractArguments. Fails with ffmpeg's start failure, or
// with base::failureText (its exit status and the last lines it said on
// standard error); an interrupted run stops ffmpeg and fails with
// "interrupted", and so does a run whose frames leave no more than keepFree bytes free on their
// disk, with "stopped after <n> frames: the disk of <frameDir> has <m> MiB left, and sampling keeps
// <k> MiB free".
base::Result<void> extractFrames(const std::string& video, const std::string& frameDir, int64_t fps,
                                 std::uint64_t keepFree, const SampledFrames& sampled);

// How many frames sampling the video at fps gives, from its duration as
// ffprobe reads it; 0 when that is not known.
int64_t expectedFrames(const std::string& video, int64_t fps);

}  // namespace framedeck
