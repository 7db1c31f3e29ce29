/*
 * Turns an output name into a path and a format, or into an error that tells the user what to
 * write instead. The name is first checked as a whole (empty, a folder, standard output), and only
 * then does its extension pick a kind from the table. The last checks weigh that kind against what
 * the build can encode and whether a video is being dubbed.
 */
#include "cmd/dubcast/delivery/output_target.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "cmd/dubcast/delivery/output_encoder.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

constexpr std::array<std::pair<std::string_view, OutputKind>, 7> kExtensions{{
    {".wav", OutputKind::Wav},
    {".flac", OutputKind::Flac},
    {".ogg", OutputKind::Ogg},
    {".opus", OutputKind::Opus},
    {".mp3", OutputKind::Mp3},
    {".mp4", OutputKind::Mp4},
    {".mkv", OutputKind::Mkv},
}};

// A name that can only be a folder: ending in a separator, "." or "..", or a
// folder that exists.
bool namesFolder(const std::string& name) {
  // Without a separator the whole name is its own last part. "out/" leaves an empty last part, so
  // it counts as a folder even when none exists.
  const size_t separator = base::lastSeparator(name);
  const std::string_view last =
      std::string_view(name).substr(separator == std::string_view::npos ? 0 : separator + 1);
  return last.empty() || last == "." || last == ".." ||
         base::pathKind(name) == base::PathKind::Folder;
}

}  // namespace

bool isVideoKind(OutputKind kind) { return kind == OutputKind::Mp4 || kind == OutputKind::Mkv; }

base::Result<OutputTarget> outputTarget(const std::string& name, bool dubbingVideo) {
  if (name.empty()) return base::fail("the output's name is empty: name the file to write");
  if (namesFolder(name)) {
    return base::fail("the output " + name + " is a folder: name the file to write, such as " +
                      base::joinPath(name, dubbingVideo ? "dubbed.mp4" : "dubbed.wav"));
  }
  // The dub would be mixed up with the run's own messages.
  if (base::isSameFile(name, "/dev/stdout")) {
    return base::fail("the output " + name +
                      " is standard output, where dubcast writes its messages: name a file");
  }
  const std::string_view extension = base::extensionOf(name);
  const auto known = std::ranges::find_if(kExtensions, [&](const auto& entry) {
    return base::equalsIgnoringCase(entry.first, extension);
  });
  // Wav is set beforehand, so a name without an extension needs at most its path changed.
  OutputTarget target{name, OutputKind::Wav};
  if (known != kExtensions.end()) {
    target.kind = known->second;
  } else if (extension.empty()) {
    // A device or a pipe is written as it is named.
    if (base::pathKind(name) != base::PathKind::Other) target.path += ".wav";
  } else {
    return base::fail("unknown output extension " + base::quote(extension) +
                      " (use .wav, .flac, .ogg, .opus or .mp3, or .mp4 or .mkv with --video)");
  }
  // WAV and the video kinds never ask for the encoder, so they work in a build without libsndfile.
  if (target.kind != OutputKind::Wav && !isVideoKind(target.kind)) {
    if (const auto encoder = checkEncoder(); !encoder) {
      return base::fail("the output format " + std::string(extension) +
                        " is not available in this build: " + encoder.error().message +
                        " (use .wav)");
    }
  }
  if (isVideoKind(target.kind) && !dubbingVideo) {
    return base::fail("the output " + name + " is a video: name the video to dub with --video");
  }
  if (!isVideoKind(target.kind) && dubbingVideo) {
    // The message gives the completed path: "talk" is reported as "talk.wav".
    return base::fail("--video needs an output ending in .mp4 or .mkv, not " + target.path);
  }
  return target;
}

}  // namespace dubcast
