/*
 * Swaps bucket URLs in the configuration for local paths, so that the rest of the run works on
 * ordinary files. One list of pointers to the three input fields serves both the test for objects
 * and the fetch, which edits the config through it. The inputs are fetched before the output is
 * staged.
 */
#include "cmd/dubcast/remote_paths.h"

#include <algorithm>
#include <array>

#include "cmd/dubcast/delivery/output_target.h"

namespace dubcast {
namespace {

// The inputs that may name objects, const or not as the configuration is.
template <typename AnyConfig>
auto inputPaths(AnyConfig& config) {
  return std::array{&config.script.VTTFile, &config.speech.VoiceMapFile, &config.delivery.VideoFile,
                    &config.delivery.Background.file};
}

}  // namespace

bool namesObjects(const Config& config) {
  return s3::isObjectUrl(config.delivery.OutputFile) ||
         std::ranges::any_of(inputPaths(config),
                             [](const std::string* path) { return s3::isObjectUrl(*path); });
}

base::Result<std::string> fetchObjects(Config& config, s3::RemoteFiles& remote) {
  DeliveryOptions& delivery = config.delivery;
  // Every URL is checked before the first object is fetched.
  for (const std::string* path : inputPaths(config)) {
    if (s3::isObjectUrl(*path)) TRY_VOID(s3::parseObjectUrl(*path));
  }
  // Stays empty for a dry run or a local output, which skips the staging below.
  std::string outputUrl;
  if (!config.DryRun && s3::isObjectUrl(delivery.OutputFile)) {
    TRY_VOID(s3::parseObjectUrl(delivery.OutputFile));
    // The URL is copied before stage puts a local path in the same config field.
    outputUrl = TRY(outputTarget(delivery.OutputFile, !delivery.VideoFile.empty())).path;
    delivery.OutputFile = outputUrl;
  }
  for (std::string* path : inputPaths(config)) TRY_VOID(remote.fetch(*path));
  if (!outputUrl.empty()) TRY_VOID(remote.stage(delivery.OutputFile));
  return outputUrl;
}

}  // namespace dubcast
