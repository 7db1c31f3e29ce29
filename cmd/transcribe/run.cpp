#include "cmd/transcribe/run.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <ostream>

#include "cmd/transcribe/api_key.h"
#include "cmd/transcribe/mp3_convert.h"
#include "cmd/transcribe/progress_times.h"
#include "cmd/transcribe/srt.h"
#include "cmd/transcribe/temp_folder.h"
#include "cmd/transcribe/webvtt.h"
#include "internal/base/file.h"
#include "internal/base/files.h"
#include "internal/base/progress_bar.h"
#include "internal/chopwave/silent_part.h"
#include "internal/chopwave/split.h"
#include "internal/openai/client.h"

namespace transcribe {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kMaxPart = 5min;
constexpr base::Duration kTolerance = 1min;
constexpr base::Duration kShortestPart = 100ms;

std::string lastElement(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

using Clock = std::chrono::steady_clock;

int transcribeAll(const Options& o, std::ostream& err) {
  const Clock::time_point runStart = Clock::now();
  const auto apiKey = loadAPIKey(o.keyFile);
  if (!apiKey) {
    err << "failed to read API key: " << apiKey.error().message << '\n';
    return 1;
  }
  const auto parts = chopwave::SplitFile(o.inFile, o.tmpDir, kMaxPart, kTolerance, err);
  if (!parts) {
    err << "split failed: " << parts.error().message << '\n';
    return 1;
  }
  // A part's MP3 replaces whatever file has its name: never the input.
  for (const chopwave::Segment& part : *parts) {
    const std::string mp3 = mp3PathFor(part.Path);
    if (part.End - part.Start >= kShortestPart && base::isSameFile(mp3, o.inFile)) {
      err << "convert " << part.Path << ": " << mp3
          << " is the input file; choose another -tmp folder\n";
      return 1;
    }
  }
  const openai::Client client = openai::NewClient(*apiKey);
  std::string final;
  int64_t idx = 1;
  base::Duration offset{};
  const size_t count = parts->size();
  const base::Duration audio = count > 0 ? parts->back().End : base::Duration{};
  const Clock::time_point partsStart = Clock::now();
  base::ProgressBar bar =
      base::startProgress(o.progressBar ? &err : nullptr, "parts", static_cast<int64_t>(count));
  // The bar stays on screen through each part's upload and leaves it for
  // every line written.
  const auto line = [&]() -> std::ostream& {
    base::clearProgress(bar);
    return err;
  };
  for (size_t i = 0; i < count; i++) {
    const chopwave::Segment& part = (*parts)[i];
    const size_t n = i + 1;
    if (o.progress)
      line() << fmt::format("transcribing {}/{}: {}\n", n, count, lastElement(part.Path));
    if (part.End - part.Start < kShortestPart) {
      if (o.progress) {
        line() << fmt::format("skipping short segment {} ({})\n", n,
                              base::durationText(part.End - part.Start));
      }
      offset = part.End;
      continue;
    }
    base::updateProgress(bar, static_cast<int64_t>(i));
    // Services invent words for silence: a part without sound is not sent.
    const auto silent = chopwave::isSilentPart(part.Path);
    if (!silent) {
      line() << "read " << part.Path << ": " << silent.error().message << '\n';
      return 1;
    }
    if (*silent) {
      if (o.progress) {
        line() << fmt::format("skipping silent segment {} ({})\n", n,
                              base::durationText(part.End - part.Start));
      }
      offset = part.End;
      continue;
    }
    const auto mp3 = convertToMP3(part.Path);
    if (!mp3) {
      line() << "convert " << part.Path << ": " << mp3.error().message << '\n';
      return 1;
    }
    auto file = base::openFile(*mp3, base::OpenMode::Read);
    if (!file) {
      // The system's error names the file as well, as an open error does.
      line() << "open " << *mp3 << ": " << file.error().message << '\n';
      return 1;
    }
    const auto result = openai::Transcribe(
        client,
        {.File = &*file, .Model = {"whisper-1"}, .ResponseFormat = "srt", .Language = o.language});
    // Each MP3 lives only for its upload, whatever came of it.
    *file = base::File();
    (void)base::removeFile(*mp3);
    if (!result) {
      line() << "transcribe " << part.Path << ": " << result.error().message << '\n';
      return 1;
    }
    const std::string& text = result->Text;
    idx = appendRenumbered(final, offsetSRT(text, offset), idx);
    if (o.progress) {
      const Clock::time_point now = Clock::now();
      line() << fmt::format(
          "done {}/{}{}\n", n, count,
          timesText(now - runStart, estimateLeft(now - partsStart, part.End, audio - part.End)));
    }
    offset = part.End;
  }
  base::clearProgress(bar);
  if (wantsWebVTT(o.outFile)) final = srtToWebVTT(final);
  if (const auto written = base::writeOutputFile(o.outFile, final); !written) {
    err << "write output: " << written.error().message << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int run(Options o, std::ostream& err) {
  if (base::isSameFile(o.outFile, o.inFile)) {
    err << "write output: " << o.outFile << " is the input file; choose another -output\n";
    return 1;
  }
  if (o.tmpDir.empty()) {
    const auto tmpDir = makeDefaultTempDir(o.inFile);
    if (!tmpDir) {
      err << "unusable temporary folder: " << tmpDir.error().message << "; choose one with -tmp\n";
      return 1;
    }
    o.tmpDir = *tmpDir;
  } else {
    // A folder that cannot be made shows when the first part is written.
    (void)base::makeDirs(o.tmpDir);
  }
  return transcribeAll(o, err);
}

}  // namespace transcribe
