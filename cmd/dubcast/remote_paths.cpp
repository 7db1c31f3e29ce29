#include "cmd/dubcast/remote_paths.h"

#include "cmd/dubcast/delivery/output_target.h"

namespace dubcast {

bool namesObjects(const Config& config) {
  const BackgroundSound& background = config.delivery.Background;
  for (const std::string* path :
       {&config.script.VTTFile, &config.speech.VoiceMapFile, &config.delivery.VideoFile,
        &background.file, &config.delivery.OutputFile}) {
    if (s3::isObjectUrl(*path)) return true;
  }
  return false;
}

base::Result<std::string> fetchObjects(Config& config, s3::RemoteFiles& remote) {
  DeliveryOptions& delivery = config.delivery;
  // Every URL is checked before the first object is fetched.
  for (const std::string* path : {&config.script.VTTFile, &config.speech.VoiceMapFile,
                                  &delivery.VideoFile, &delivery.Background.file}) {
    if (s3::isObjectUrl(*path)) TRY_VOID(s3::parseObjectUrl(*path));
  }
  std::string outputUrl;
  if (!config.DryRun && s3::isObjectUrl(delivery.OutputFile)) {
    TRY_VOID(s3::parseObjectUrl(delivery.OutputFile));
    outputUrl = TRY(outputTarget(delivery.OutputFile, !delivery.VideoFile.empty())).path;
    delivery.OutputFile = outputUrl;
  }
  TRY_VOID(remote.fetch(config.script.VTTFile));
  TRY_VOID(remote.fetch(config.speech.VoiceMapFile));
  TRY_VOID(remote.fetch(delivery.VideoFile));
  TRY_VOID(remote.fetch(delivery.Background.file));
  if (!outputUrl.empty()) TRY_VOID(remote.stage(delivery.OutputFile));
  return outputUrl;
}

}  // namespace dubcast
