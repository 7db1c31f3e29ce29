/*
 * Runs one job of a batch: it works out the talk's index, reads the catalogue, and hands the talk
 * to dubcast within the same process. runCommandLine splits the arguments at "--" and parses its
 * own half; dubTalk then does the work and returns dubcast's exit status. A talk whose output
 * already exists ends with status 0, so a repeated job does not dub it again.
 */
#include "cmd/dubcatalogue/command_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <ostream>

#include "cmd/dubcast/command_line.h"
#include "cmd/dubcast/delivery/output_target.h"
#include "cmd/dubcatalogue/catalogue.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/s3/client.h"
#include "internal/s3/remote_file.h"

namespace dubcatalogue {
namespace {

// Room for a catalogue of many thousand talks.
constexpr std::uint64_t kMaxCatalogueSize = 64 << 20;

// Whether the output is there already, in its bucket or on disk.
base::Result<bool> outputExists(const std::string& output, const base::Retrying& retrying) {
  if (!s3::isObjectUrl(output)) return base::nameExists(output);
  const s3::ObjectUrl url = TRY(s3::parseObjectUrl(output));
  auto session = s3::newSession();
  if (!session) return base::wrap("failed to create AWS session", session.error());
  // An empty result from headObject means there is no such object, while a failed request returns
  // as an error instead of passing for a missing output.
  return TRY(s3::headObject(*session, url.bucket, url.key, retrying)).has_value();
}

struct Job {
  std::string catalogue;
  std::optional<std::string> index;
  std::vector<std::string> dubcastOptions;  // given after "--", for every talk
};

base::Result<int> dubTalk(Job job, const base::CommandLine& line) {
  // Settled first, so a job without a usable index fails before the catalogue is fetched.
  const std::size_t index = TRY(jobIndex(job.index));
  const base::Retrying retrying{{}, base::reportLinesTo(line.err)};
  s3::RemoteFiles remote(base::tempFolder(), retrying);
  // fetch works on this copy, so job.catalogue keeps the name the user gave for error messages.
  std::string local = job.catalogue;
  TRY_VOID(remote.fetch(local));
  const std::string content = TRY(base::readBoundedFile(local, kMaxCatalogueSize));
  const Talk talk = TRY(talkAt(content, index, job.catalogue));
  // The name dubcast writes: a name without an extension gets ".wav".
  const std::string output = TRY(dubcast::outputTarget(talk.output, !talk.video.empty())).path;
  // Only the presence of the name is checked, not what it holds. This must use the resolved output
  // name, since the catalogue's own may lack the extension.
  if (TRY(outputExists(output, retrying))) {
    line.out << fmt::format("Talk {}: {} is there already; nothing to do\n", index, output);
    return 0;
  }
  std::vector<std::string> args = std::move(job.dubcastOptions);
  // The shared options come first and the talk's own follow them.
  std::ranges::move(dubcastArguments(talk), std::back_inserter(args));
  return dubcast::runCommandLine(
      {"dubcast", std::move(args), line.out, line.err, line.errIsTerminal});
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  Job job;
  // Without "--", shared is the end of the arguments: own then gets them all and dubcastOptions
  // stays empty. Only the first "--" splits, so a later one goes on to dubcast.
  const auto shared = std::ranges::find(line.args, "--");
  const std::vector<std::string> own(line.args.begin(), shared);
  if (shared != line.args.end()) job.dubcastOptions.assign(shared + 1, line.args.end());

  std::string index;
  base::ProgramSpec spec{
      .name = "dubcatalogue",
      .style = base::DashStyle::Long,
      .description =
          "Dub one talk of a catalogue with dubcast, as one job of a batch engine's "
          "array; options after -- go to dubcast for every talk"};
  base::addString(spec.options, {"catalogue", 'c'}, &job.catalogue, "",
                  "Catalogue of talks, one JSON object per line (a path or s3://bucket/key)");
  base::addString(spec.options, {"index", 'i'}, &index, "",
                  "Index of the talk to dub, from 0 (default: JOB_COMPLETION_INDEX, then "
                  "AWS_BATCH_JOB_ARRAY_INDEX)");
  base::markRequired(spec.options, "catalogue");
  spec.run = [&] {
    // Asking whether the option was given, not whether its text is empty, makes an empty --index
    // an error instead of a silent turn to the environment.
    if (base::isGiven(spec.options, "index")) job.index = index;
    return dubTalk(std::move(job), line);
  };
  return base::runProgram(spec, {line.invokedAs, own, line.out, line.err, line.errIsTerminal});
}

}  // namespace dubcatalogue
