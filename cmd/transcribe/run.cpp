#include "cmd/transcribe/run.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <ostream>

#include "cmd/transcribe/api_key.h"
#include "cmd/transcribe/mp3_convert.h"
#include "cmd/transcribe/srt.h"
#include "cmd/transcribe/temp_folder.h"
#include "internal/base/file.h"
#include "internal/base/files.h"
#include "internal/base/paths.h"
#include "internal/chopwave/split.h"
#include "internal/openai/client.h"

namespace transcribe {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kMaxPart = 5min;
constexpr base::Duration kTolerance = 1min;
constexpr base::Duration kShortestPart = 100ms;

std::string lastElement(const std::string& path) {
  const size_t separator = base::lastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

int transcribeAll(const Options& o, std::ostream& err) {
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
  for (size_t i = 0; i < count; i++) {
    const chopwave::Segment& part = (*parts)[i];
    const size_t n = i + 1;
    if (o.progress)
      err << fmt::format("transcribing {}/{}: {}\n", n, count, lastElement(part.Path));
    if (part.End - part.Start < kShortestPart) {
      if (o.progress) {
        err << fmt::format("skipping short segment {} ({})\n", n,
                           base::durationText(part.End - part.Start));
      }
      offset = part.End;
      continue;
    }
    const auto mp3 = convertToMP3(part.Path);
    if (!mp3) {
      err << "convert " << part.Path << ": " << mp3.error().message << '\n';
      return 1;
    }
    auto file = base::openFile(*mp3, base::OpenMode::Read);
    if (!file) {
      // The system's error names the file as well, as an open error does.
      err << "open " << *mp3 << ": " << file.error().message << '\n';
      return 1;
    }
    const auto result = openai::Transcribe(
        client,
        {.File = &*file, .Model = {"whisper-1"}, .ResponseFormat = "srt", .Language = o.language});
    // Each MP3 lives only for its upload, whatever came of it.
    *file = base::File();
    (void)base::removeFile(*mp3);
    if (!result) {
      err << "transcribe " << part.Path << ": " << result.error().message << '\n';
      return 1;
    }
    const std::string& text = result->Text;
    idx = appendRenumbered(final, offsetSRT(text, offset), idx);
    if (o.progress) err << fmt::format("done {}/{}\n", n, count);
    offset = part.End;
  }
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
