#include "cmd/dubcast/delivery/ffmpeg_tool.h"

#include <vector>

#include "internal/base/core/paths.h"
#include "internal/base/platform/process.h"
#include "internal/base/platform/process_stream.h"

namespace dubcast {
namespace {

// What a failure report keeps of a child's output: its end, where the
// reason stands, not pages of progress.
constexpr size_t kReportedLines = 8;

std::string lastLines(const std::string& output) {
  const size_t end = output.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  size_t from = end + 1;
  for (size_t lines = 0; lines < kReportedLines && from > 0; lines++) {
    const size_t newline = output.rfind('\n', from - 1);
    from = newline == std::string::npos ? 0 : newline;
  }
  if (output[from] == '\n') from++;
  return output.substr(from, end + 1 - from);
}

std::string programName(const std::string& path) {
  const size_t separator = base::lastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

base::Result<void> reportFailure(const std::string& program, const base::ChildRun& run) {
  if (!run.error) return {};
  return base::fail(programName(program) + ": " + run.error->message + ": " +
                    lastLines(run.output));
}

}  // namespace

base::Result<FfmpegTools> findFfmpegTools() {
  auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) return base::wrap("ffmpeg not found", ffmpeg.error());
  auto ffprobe = base::lookPath("ffprobe");
  if (!ffprobe) return base::wrap("ffprobe not found", ffprobe.error());
  return FfmpegTools{*ffmpeg, *ffprobe};
}

base::Result<std::string> runMediaTool(const std::string& program,
                                       const std::vector<std::string>& args) {
  base::ChildRun run = base::runProgram(program, args, base::ChildOutput::Capture);
  TRY_VOID(reportFailure(program, run));
  return std::move(run.output);
}

base::Result<void> runMediaToolInto(const std::string& program,
                                    const std::vector<std::string>& args, base::File& into) {
  base::ProcessStream stream = TRY(base::startProcessStream(program, args));
  std::vector<char> block(size_t{1} << 20);
  for (;;) {
    const size_t got = TRY(stream.output.read(block.data(), block.size()));
    if (got == 0) break;
    TRY_VOID(into.write({block.data(), got}));  // failing, the stream stops the program
  }
  return reportFailure(program, base::finishProcessStream(stream));
}

}  // namespace dubcast
