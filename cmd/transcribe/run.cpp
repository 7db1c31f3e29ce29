#include "cmd/transcribe/run.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "cmd/transcribe/kept_transcript.h"
#include "cmd/transcribe/mp3_convert.h"
#include "cmd/transcribe/progress_times.h"
#include "cmd/transcribe/srt.h"
#include "cmd/transcribe/temp_folder.h"
#include "cmd/transcribe/webvtt.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/core/ordered_jobs.h"
#include "internal/base/core/paths.h"
#include "internal/base/net/in_flight_limit.h"
#include "internal/base/net/retry.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/openai/api_key.h"
#include "internal/openai/client.h"
#include "internal/s3/remote_file.h"
#include "internal/splitting/silent_part.h"
#include "internal/splitting/split.h"

namespace transcribe {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kMaxPart = 5min;
constexpr base::Duration kTolerance = 1min;
constexpr base::Duration kShortestPart = 100ms;

using Clock = std::chrono::steady_clock;

constexpr const char* kModel = "whisper-1";

// What a run shares between the parts being worked on.
struct Work {
  const Options& o;
  const std::vector<splitting::Segment>& parts;
  const std::vector<std::string>& kept;  // each part's kept transcript path
  const std::vector<uint8_t>& silent;    // each part's: nothing but quiet frames
  const openai::Client& client;
  base::InFlightLimit& inFlight;
  base::RetryReporter report;
  // For the estimate of the time left: when the run and its uploads began,
  // and the length of the whole recording.
  Clock::time_point runStart;
  Clock::time_point partsStart;
  base::Duration audio;
  // Each part's SRT text as kept or as the service gave it; none for a part
  // skipped.
  std::vector<std::optional<std::string>> texts;
  // Each part's: sent to the service now, rather than skipped or kept.
  std::vector<uint8_t> uploaded;
};

// One part: its kept transcript, or converted, uploaded and kept. The
// error is the whole message line of the failure.
base::Result<void> transcribePart(Work& w, size_t i, std::ostream& lines) {
  const splitting::Segment& part = w.parts[i];
  const size_t n = i + 1;
  const size_t count = w.parts.size();
  if (w.o.progress)
    lines << fmt::format("transcribing {}/{}: {}\n", n, count, base::baseName(part.Path));
  // Told without -progress as well: a part left out is a gap in the output.
  if (part.End - part.Start < kShortestPart) {
    lines << fmt::format("skipping short segment {} ({})\n", n,
                         base::durationText(part.End - part.Start));
    return {};
  }
  if (w.silent[i]) {
    lines << fmt::format("skipping silent segment {} ({})\n", n,
                         base::durationText(part.End - part.Start));
    return {};
  }
  if (w.texts[i]) {
    if (w.o.progress) lines << fmt::format("kept {}/{}: {}\n", n, count, base::baseName(w.kept[i]));
    return {};
  }
  const auto mp3 = convertToMP3(part.Path);
  if (!mp3) return base::fail("convert " + part.Path + ": " + mp3.error().message);
  auto file = base::openFile(*mp3, base::OpenMode::Read);
  if (!file) return base::fail("transcribe " + part.Path + ": " + file.error().message);
  auto result = openai::Transcribe(
      w.client,
      {.File = &*file, .Model = {kModel}, .ResponseFormat = "srt", .Language = w.o.language},
      {{{.attempts = static_cast<int>(w.o.retries)}, w.report}, &w.inFlight, part.Path});
  // Each MP3 lives only for its upload, whatever came of it.
  *file = base::File();
  (void)base::removeFile(*mp3);
  if (!result) return base::fail("transcribe " + part.Path + ": " + result.error().message);
  // Never kept, so that a later run asks the service again.
  if (const auto srt = checkSRT(result->Text); !srt) {
    return base::fail("transcribe " + part.Path + ": " + srt.error().message);
  }
  keepTranscript(w.kept[i], result->Text);
  w.texts[i] = std::move(result->Text);
  w.uploaded[i] = 1;
  return {};
}

// The line of an uploaded part, written when its turn to be shown comes,
// so that the times are those of the run as the lines appear: every part
// up to this one is done by then.
void showDone(const Work& w, size_t i, std::ostream& lines) {
  if (!w.o.progress || !w.uploaded[i]) return;
  const Clock::time_point now = Clock::now();
  const splitting::Segment& part = w.parts[i];
  lines << fmt::format(
      "done {}/{}{}\n", i + 1, w.parts.size(),
      timesText(now - w.runStart, estimateLeft(now - w.partsStart, part.End, w.audio - part.End)));
}

// "3 WAV parts, 58.0 MB, kept in <folder>": what a run leaves behind.
std::string keptPartsLine(const std::vector<splitting::Segment>& parts, const std::string& folder) {
  uint64_t bytes = 0;
  for (const splitting::Segment& part : parts) {
    if (const auto file = base::resolveFile(part.Path)) bytes += file->stamp.size;
  }
  return fmt::format("{} WAV part{}, {:.1f} MB, kept in {}\n", parts.size(),
                     parts.size() == 1 ? "" : "s", static_cast<double>(bytes) / 1e6, folder);
}

// What each part is before anything is sent: too short or silent (services
// invent words for silence), or else the path of its kept transcript and
// the transcript when one is kept there.
struct PartChecks {
  std::vector<std::string> kept;  // empty for a part that is not sent
  std::vector<uint8_t> silent;
  std::vector<std::optional<std::string>> keptTexts;
};

// A part is silent when no frame of it reaches the cut rules' quiet level
// taken from the recording's loudest frame rather than from full scale, so
// that a quiet recording is heard as speech and its pauses as silence.
constexpr double kQuietOfPeak = 0.005;

// The checks of every part, the reading of parts on up to jobs threads; a
// kept transcript that is not taken is told on notices.
base::Result<PartChecks> checkParts(const Options& o, const std::vector<splitting::Segment>& parts,
                                    std::ostream& notices) {
  PartChecks checks{std::vector<std::string>(parts.size()), std::vector<uint8_t>(parts.size()),
                    std::vector<std::optional<std::string>>(parts.size())};
  std::vector<std::string>& kept = checks.kept;
  std::vector<double> peaks(parts.size());
  std::ostringstream unused;
  TRY_VOID(base::runOrdered(
      parts.size(), static_cast<int>(o.jobs),
      [&](size_t i, std::ostream&) -> base::Result<void> {
        if (parts[i].End - parts[i].Start < kShortestPart) return {};
        const auto peak = splitting::partPeak(parts[i].Path);
        if (!peak) return base::fail("read " + parts[i].Path + ": " + peak.error().message);
        peaks[i] = *peak;
        auto path = keptTranscriptPath(parts[i].Path, kModel, o.language);
        if (!path) return base::fail("transcribe " + parts[i].Path + ": " + path.error().message);
        kept[i] = std::move(*path);
        return {};
      },
      unused));
  double loudest = 0;
  for (const double peak : peaks) loudest = std::max(loudest, peak);
  const double quietLevel = kQuietOfPeak * loudest;
  for (size_t i = 0; i < parts.size(); i++) {
    if (kept[i].empty()) continue;
    if (peaks[i] == 0 || peaks[i] < quietLevel) {
      checks.silent[i] = 1;
      kept[i].clear();
      continue;
    }
    auto text = readKeptTranscript(kept[i]);
    if (text) {
      checks.keptTexts[i] = std::move(*text);
    } else {
      notices << "ignoring kept transcript: " << text.error().message << '\n';
    }
  }
  return checks;
}

int transcribeAll(const Options& o, Clock::time_point runStart, std::ostream& err) {
  const auto apiKey = openai::loadAPIKey(o.keyFile);
  if (!apiKey) {
    err << "failed to read API key: " << apiKey.error().message
        << "; the key is looked for in OPENAI_API_KEY, then in the key file " << o.keyFile
        << " (-key-file)\n";
    return 1;
  }
  // The recording's parts and transcripts are for this user alone, in
  // whatever folder they are kept.
  const auto parts =
      splitting::SplitFile(o.inFile, o.tmpDir, kMaxPart, kTolerance, err, nullptr, 0600);
  if (!parts) {
    err << "split failed: " << parts.error().message << '\n';
    return 1;
  }
  // A part's MP3 replaces whatever file has its name: never the input.
  for (const splitting::Segment& part : *parts) {
    const std::string mp3 = mp3PathFor(part.Path);
    if (part.End - part.Start >= kShortestPart && base::isSameFile(mp3, o.inFile)) {
      err << "convert " << part.Path << ": " << mp3
          << " is the input file; choose another -tmp folder\n";
      return 1;
    }
  }
  const auto checks = checkParts(o, *parts, err);
  if (!checks) {
    err << checks.error().message << '\n';
    return 1;
  }
  const std::vector<std::string>& kept = checks->kept;
  const auto resumed =
      std::ranges::count_if(checks->keptTexts, [](const auto& text) { return text.has_value(); });
  if (resumed > 0) {
    const auto sent = std::ranges::count_if(kept, [](const std::string& p) { return !p.empty(); });
    err << fmt::format("resuming: {} of {} parts already transcribed in {}; uploading {}\n",
                       resumed, sent, o.tmpDir, sent - resumed);
  }
  const openai::Client client = openai::NewClient(*apiKey);
  base::InFlightLimit inFlight(static_cast<int>(o.jobs));
  Work work{o,
            *parts,
            kept,
            checks->silent,
            client,
            inFlight,
            base::reportLinesTo(err),
            runStart,
            Clock::now(),
            parts->empty() ? base::Duration{} : parts->back().End,
            checks->keptTexts,
            std::vector<uint8_t>(parts->size())};
  // The bar stays on screen through the uploads and leaves it for every
  // line written.
  base::ProgressBar bar = base::startProgress(o.progressBar ? &err : nullptr, "parts",
                                              static_cast<int64_t>(parts->size()));
  base::LinesBesideProgress besideBar(err, bar);
  std::ostream barLines(&besideBar);
  std::ostream& lines = o.progressBar ? barLines : err;
  const auto done = base::runOrdered(
      parts->size(), static_cast<int>(o.jobs),
      [&](size_t i, std::ostream& partLines) { return transcribePart(work, i, partLines); }, lines,
      [&](size_t shown) {
        showDone(work, shown - 1, lines);
        base::updateProgress(bar, static_cast<int64_t>(shown));
      });
  base::clearProgress(bar);
  if (!done) {
    err << done.error().message << '\n';
    return 1;
  }
  if (std::ranges::all_of(kept, [](const std::string& path) { return path.empty(); })) {
    err << "nothing to transcribe: every part of " << o.inFile << " is silent or too short\n";
    return 1;
  }
  // Parts are contiguous: each is shifted by where it starts.
  std::string final;
  int64_t idx = 1;
  for (size_t i = 0; i < parts->size(); i++) {
    if (const auto& text = work.texts[i]) {
      idx = appendRenumbered(final, offsetSRT(*text, (*parts)[i].Start), idx);
    }
  }
  if (wantsWebVTT(o.outFile)) final = srtToWebVTT(final);
  if (const auto written = base::writeOutputFile(o.outFile, final); !written) {
    err << "write output: " << written.error().message << '\n';
    return 1;
  }
  err << keptPartsLine(*parts, o.tmpDir);
  return 0;
}

// Found out before anything is split or sent, so that a run never ends in an
// output it cannot save: the file is made unseen and removed again. A device
// or pipe is not opened ahead, since a reader would take the early close for
// the end.
base::Result<void> checkOutputWritable(const std::string& path) {
  if (base::pathKind(path) == base::PathKind::Other) return {};
  TRY_VOID(base::createOutputFile(path));
  return {};
}

}  // namespace

int run(Options o, std::ostream& err) {
  const Clock::time_point runStart = Clock::now();
  // Files kept in a bucket (s3://bucket/key): the output's URL checked and
  // the input fetched before the run, the output stored once it is written.
  s3::RemoteFiles remote(base::tempFolder(),
                         {{.attempts = static_cast<int>(o.retries)}, base::reportLinesTo(err)});
  const std::string outputUrl = s3::isObjectUrl(o.outFile) ? o.outFile : "";
  if (const auto staged = remote.stage(o.outFile); !staged) {
    err << "write output: " << staged.error().message << '\n';
    return 1;
  }
  if (const auto fetched = remote.fetch(o.inFile); !fetched) {
    err << "read input: " << fetched.error().message << '\n';
    return 1;
  }
  if (base::isSameFile(o.outFile, o.inFile)) {
    err << "write output: " << o.outFile << " is the input file; choose another -output\n";
    return 1;
  }
  if (const auto writable = checkOutputWritable(o.outFile); !writable) {
    err << "write output: " << writable.error().message << '\n';
    return 1;
  }
  if (o.tmpDir.empty()) {
    const auto tmpDir = makeDefaultTempDir(o.inFile, remote.originOf(o.inFile));
    if (!tmpDir) {
      err << "unusable temporary folder: " << tmpDir.error().message << "; choose one with -tmp\n";
      return 1;
    }
    o.tmpDir = *tmpDir;
  } else if (const auto made = base::makeDirs(o.tmpDir); !made) {
    err << "unusable temporary folder: " << made.error().message << "; choose another with -tmp\n";
    return 1;
  }
  const auto lock = lockTempFolder(o.tmpDir);
  if (!lock) {
    err << "unusable temporary folder: " << lock.error().message
        << "; wait for it or choose another with -tmp\n";
    return 1;
  }
  const int status = transcribeAll(o, runStart, err);
  if (status != 0 || outputUrl.empty()) return status;
  if (const auto stored = remote.store(); !stored) {
    err << "write output: " << stored.error().message << '\n';
    return 1;
  }
  return 0;
}

}  // namespace transcribe
