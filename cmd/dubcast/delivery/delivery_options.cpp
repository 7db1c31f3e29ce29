/*
 * Turns the --background value into a BackgroundSound and checks the delivery options against each
 * other and their ranges, without touching a file. validateDelivery stops at the first problem, so
 * the order of its checks decides which message the user sees.
 */
#include "cmd/dubcast/delivery/delivery_options.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "cmd/dubcast/audio/loudness.h"
#include "internal/base/cli/program.h"
#include "internal/base/core/text.h"

namespace dubcast {
namespace {

constexpr double kQuietestTarget = -70;  // LUFS, the meter's gate

// Tests the form only: "eng" passes, "en" and "ENG" do not, and an unassigned code such as "xyz"
// passes because no list is looked up.
bool isLanguageCode(const std::string& code) {
  return code.size() == 3 && std::ranges::all_of(code, [](char c) { return c >= 'a' && c <= 'z'; });
}

// An empty code means that the option was not given and is accepted.
base::Result<void> checkLanguage(const char* option, const std::string& code) {
  if (code.empty() || isLanguageCode(code)) return {};
  return base::fail(
      fmt::format("invalid {} {}: use a three-letter ISO 639-2 code such as eng or deu", option,
                  base::quote(code)));
}

// The options that mean something only with a video to dub.
base::Result<void> checkNeedsVideo(const DeliveryOptions& delivery) {
  // The first option that is set is the one named: with both --keep-original and --dub-language
  // but no video, the error speaks of --keep-original.
  const char* option = delivery.KeepOriginal                ? "--keep-original"
                       : !delivery.DubLanguage.empty()      ? "--dub-language"
                       : !delivery.OriginalLanguage.empty() ? "--original-language"
                       : delivery.Background.kind == BackgroundSound::Kind::Video
                           ? "--background video"
                           : nullptr;
  if (option == nullptr || !delivery.VideoFile.empty()) return {};
  return base::fail(fmt::format("{} needs --video", option));
}

}  // namespace

// The word "video" is taken before any file name, so a file of that very name has to be given with
// a folder, as in "./video".
BackgroundSound parseBackground(const std::string& given) {
  if (given.empty()) return {};
  if (given == "video") return {.kind = BackgroundSound::Kind::Video};
  return {.kind = BackgroundSound::Kind::File, .file = given};
}

base::Result<void> validateDelivery(const DeliveryOptions& delivery) {
  // Comes before the --keep-original check, so --original-language on its own is first told that
  // it needs --video.
  TRY_VOID(checkNeedsVideo(delivery));
  if (!delivery.OriginalLanguage.empty() && !delivery.KeepOriginal) {
    return base::fail("--original-language needs --keep-original");
  }
  TRY_VOID(checkLanguage("--dub-language", delivery.DubLanguage));
  TRY_VOID(checkLanguage("--original-language", delivery.OriginalLanguage));
  // Beyond +20 dB a background is clipped to noise, below -60 dB unheard.
  if (!(delivery.BackgroundVolume >= -60 && delivery.BackgroundVolume <= 20)) {
    return base::invalidValue(base::DashStyle::Long, "background-volume",
                              base::floatText(delivery.BackgroundVolume),
                              "use a number of dB between -60 and 20, such as -18");
  }
  // The comparison is negated so that NaN, for which every comparison is false, is refused too;
  // the volume and loudness ranges are written the same way. Infinity would pass "0 or more",
  // hence isfinite.
  if (!(delivery.Duck >= 0) || !std::isfinite(delivery.Duck)) {
    return base::invalidValue(base::DashStyle::Long, "duck", base::floatText(delivery.Duck),
                              "use a number of dB of 0 or more");
  }
  if (delivery.Loudness && !canMeasureLoudness()) {
    return base::fail(
        "--loudness is not available in this build: dubcast was built without libebur128");
  }
  // Both ends are allowed: -70 and 0 pass, -70.5 and 0.5 do not.
  if (delivery.Loudness && !(*delivery.Loudness >= kQuietestTarget && *delivery.Loudness <= 0)) {
    return base::invalidValue(base::DashStyle::Long, "loudness",
                              base::floatText(*delivery.Loudness),
                              "use a target in LUFS between -70 and 0, such as -16 or -23");
  }
  return {};
}

}  // namespace dubcast
