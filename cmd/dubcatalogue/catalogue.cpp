/*
 * Picks one talk out of a JSON Lines catalogue and turns it into dubcast options. jobIndex settles
 * which talk is wanted, talkAt finds that line and has it parsed and checked, and dubcastArguments
 * maps the resulting Talk to options. Only the chosen line is parsed, so a fault in another line
 * does not stop this job.
 */
#include "cmd/dubcatalogue/catalogue.h"

#include <fmt/format.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "internal/base/core/text.h"
#include "internal/base/platform/environment.h"

namespace dubcatalogue {
namespace {

// One row ties a JSON name to the Talk member that stores it. The same table serves to look up
// names and to find missing required fields.
struct Field {
  const char* name;
  std::string Talk::*value;
  bool required;
};

constexpr Field kFields[] = {
    {"subtitles", &Talk::subtitles, true},    {"output", &Talk::output, true},
    {"language", &Talk::language, true},      {"voice", &Talk::voice, false},
    {"voice_map", &Talk::voiceMap, false},    {"video", &Talk::video, false},
    {"background", &Talk::background, false},
};

base::Result<Talk> parseTalk(std::string_view line) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so fails the next check.
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (!object.is_object()) return base::fail("not a JSON object");
  Talk talk;
  for (const auto& [name, value] : object.items()) {
    const auto field =
        std::ranges::find_if(kFields, [&](const Field& f) { return name == f.name; });
    if (field == std::end(kFields)) return base::fail("unknown field " + base::quote(name));
    // Refusing empty text here lets the checks below read an empty member as a field that was not
    // given.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      return base::fail(
          fmt::format("field {} is not a text that names something", base::quote(name)));
    }
    talk.*(field->value) = value.get<std::string>();
  }
  for (const Field& field : kFields) {
    if (field.required && (talk.*(field.value)).empty()) {
      return base::fail(fmt::format("no field {}", base::quote(field.name)));
    }
  }
  // Equal emptiness means both were given or neither was; exactly one must be.
  if (talk.voice.empty() == talk.voiceMap.empty()) {
    return base::fail("give either \"voice\" or \"voice_map\", not both or neither");
  }
  return talk;
}

base::Result<std::size_t> parseIndex(const std::string& text, std::string_view source) {
  std::size_t index = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, index);
  // from_chars takes no sign or leading space for an unsigned type, and it reports overflow as an
  // error. The test against end refuses trailing text, as in "2x".
  if (text.empty() || error != std::errc() || at != end) {
    return base::fail(fmt::format("{} {} is not a whole number from 0", source, base::quote(text)));
  }
  return index;
}

}  // namespace

base::Result<Talk> talkAt(std::string_view catalogue, std::size_t index, const std::string& name) {
  std::size_t talks = 0;
  std::size_t lineNumber = 0;
  std::optional<Talk> found;
  for (std::size_t from = 0; from < catalogue.size();) {
    // A last line without a newline ends at the catalogue's size, and from then moves past it and
    // ends the loop.
    const std::size_t end = std::min(catalogue.find('\n', from), catalogue.size());
    const std::string_view line = catalogue.substr(from, end - from);
    from = end + 1;
    lineNumber++;
    if (base::trimSpace(line).empty()) continue;
    // talks counts on after the match, but its total is reported only when nothing matched.
    if (talks++ != index) continue;
    auto talk = parseTalk(line);
    if (!talk) return base::wrap(fmt::format("{}, line {}", name, lineNumber), talk.error());
    found = std::move(*talk);
  }
  if (!found) {
    return base::fail(fmt::format("index {} is past the end of {}, which lists {} talk{}", index,
                                  name, talks, talks == 1 ? "" : "s"));
  }
  return std::move(*found);
}

std::vector<std::string> dubcastArguments(const Talk& talk) {
  std::vector<std::string> args = {"--vtt=" + talk.subtitles, "--output=" + talk.output};
  args.push_back(talk.voice.empty() ? "--voice-map=" + talk.voiceMap : "--voice=" + talk.voice);
  // The language is passed on only with a video; for an audio output it is required but not used
  // here.
  if (!talk.video.empty()) {
    args.push_back("--video=" + talk.video);
    args.push_back("--dub-language=" + talk.language);
  }
  if (!talk.background.empty()) args.push_back("--background=" + talk.background);
  return args;
}

base::Result<std::size_t> jobIndex(const std::optional<std::string>& given) {
  // A given index is final: even an empty one is parsed and refused, whereas an empty environment
  // variable counts as unset.
  if (given) return parseIndex(*given, "--index");
  for (const char* variable : {"JOB_COMPLETION_INDEX", "AWS_BATCH_JOB_ARRAY_INDEX"}) {
    if (const std::string value = base::environmentValue(variable); !value.empty()) {
      return parseIndex(value, variable);
    }
  }
  return base::fail(
      "no index of the talk to dub: give --index, or run as a Kubernetes Indexed Job "
      "(JOB_COMPLETION_INDEX) or an AWS Batch array job (AWS_BATCH_JOB_ARRAY_INDEX)");
}

}  // namespace dubcatalogue
