// Sampled frames streamed from ffmpeg as raw pixels, with nothing written
// per frame: each frame comes as a binary PPM image on ffmpeg's standard
// output, and its tick as a stamp that a metadata filter at the end of the
// sampling chain writes, unbuffered, to standard error. The filter runs
// before the frame is encoded, so a frame's stamp is always there once its
// pixels are.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/framedeck/image.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace framedeck {

// The filter that samples fps frames a second without ever repeating one:
// each frame kept is one the video holds, stamped with its tick.
std::string samplingFilter(int64_t fps);

// How many frames sampling the video at fps gives, from its duration as
// ffprobe reads it; 0 when that is not known.
int64_t expectedFrames(const std::string& video, int64_t fps);

// ffmpeg's arguments: -i <video>, the sampling filter followed by the
// stamps, and the switches that hand every sampled frame over on standard
// output as PPM, after switches that keep standard error for failures.
std::vector<std::string> streamArguments(const std::string& video, int64_t fps);

// Reads the next PPM image (P6, 8 bits per sample) of the stream into image,
// whose storage it reuses. Returns false at the end of the stream, before
// any byte of an image.
base::Result<bool> readPpmFrame(base::File& stream, Image& image);

// Takes each complete stamp line of text, from offset on, into ticks (the
// sampling tick of each frame, in order) and moves offset past it.
void takeStamps(std::string_view text, size_t& offset, std::deque<int64_t>& ticks);

// What ffmpeg said on standard error without the stamps.
std::string withoutStamps(std::string_view said);

// Told each sampled frame, in order, with its tick counted from the first
// frame's; the frame's storage is reused for the next one. An error stops
// the stream and is returned.
using FrameSink = std::function<base::Result<void>(int64_t tick, Image& frame)>;

// Runs ffmpeg with streamArguments and hands each frame to sink; of two
// frames stamped with one tick, the later. Fails with
// ffmpeg's start failure, with base::failureText (its exit status and the
// last lines it said), or with the sink's error; an interrupted run stops
// ffmpeg and fails with "interrupted".
base::Result<void> streamFrames(const std::string& video, int64_t fps, const FrameSink& sink);

}  // namespace framedeck
