#include "cmd/dubcast/run.h"

#include <ostream>

#include "cmd/dubcast/cache_folder.h"
#include "cmd/dubcast/environment.h"
#include "cmd/dubcast/espeak_voice.h"
#include "cmd/dubcast/output_format.h"
#include "cmd/dubcast/planning.h"
#include "cmd/dubcast/render.h"
#include "internal/base/files.h"
#include "internal/base/text.h"

namespace dubcast {
namespace {

// The service's own clients take the key from this variable first.
base::Result<std::string> readAPIKey(const std::string& keyFile) {
  if (std::string key = environmentValue("ELEVENLABS_API_KEY"); !key.empty()) return key;
  auto content = base::readFile(keyFile);
  if (!content) return base::wrap("failed to read API key file", content.error());
  return std::string(base::trimSpace(*content));
}

base::Result<Subtitles> readInput(Config& config) {
  if (!config.SayText.empty()) {
    config.AutoPad = true;
    return buildSingleSegmentSubtitles(config.SayText);
  }
  if (config.TextFile.empty()) {
    auto subs = readSubtitleFile(config.VTTFile);
    if (!subs) return base::wrap("failed to open VTT file", subs.error());
    // Nothing to dub is a mistake, not a silent output.
    if (subs->empty()) return base::fail("no cues found in " + config.VTTFile);
    return subs;
  }
  auto content = base::readFile(config.TextFile);
  if (!content) return base::wrap("failed to read text file", content.error());
  config.AutoPad = true;
  return buildSingleSegmentSubtitles(std::string(base::trimSpace(*content)));
}

}  // namespace

base::Result<void> run(Config config, std::ostream& out) {
  // A format that cannot become a clip is refused before anything is made or sent.
  TRY_VOID(parseOutputFormat(config.OutputFormat));
  if (config.S3Bucket.empty()) config.S3Bucket = environmentValue("DUBCAST_S3_BUCKET");
  TRY_VOID(prepareCacheFolder(config.TempDir));
  std::string apiKey;  // an offline voice needs none
  if (!isEspeakVoice(config.DefaultVoice)) apiKey = TRY(readAPIKey(config.APIKeyFile));
  const Subtitles subs = TRY(readInput(config));
  std::vector<AudioSegment> plan = planSegments(subs, config);
  if (config.DryRun) {
    printSegmentInfo(plan, out);
    out << "Dry run completed. No audio files were generated or processed.\n" << std::flush;
    // The listing is the whole result of a dry run: losing it is a failure.
    if (!out) return base::fail("failed to write the dry-run listing to standard output");
    return {};
  }
  return processSegments(plan, config, apiKey, subs, out);
}

}  // namespace dubcast
