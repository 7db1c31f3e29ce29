#include "internal/base/media/media_tool.h"

#include "internal/base/core/text.h"

namespace base {
namespace {

// What a failure report keeps of a tool's output.
constexpr size_t kReportedLines = 8;

std::string_view lastLines(std::string_view output) {
  output = trimBlanks(output);
  size_t from = output.size();
  for (size_t lines = 0; lines < kReportedLines && from != std::string_view::npos; lines++) {
    from = from == 0 ? std::string_view::npos : output.rfind('\n', from - 1);
  }
  return trimBlanks(from == std::string_view::npos ? output : output.substr(from + 1));
}

Result<void> checkRun(const MediaTool& tool, const ChildRun& run) {
  if (!run.error) return {};
  return fail(tool.name + ": " + failureText(run));
}

}  // namespace

Result<MediaTool> findMediaTool(const std::string& name) {
  std::string path = TRY(lookPath(name));
  return MediaTool{.name = name, .path = std::move(path)};
}

std::string failureText(const ChildRun& run) {
  const std::string status = run.error ? run.error->message : "";
  const std::string_view said = lastLines(run.output);
  return said.empty() ? status : status + ": " + std::string(said);
}

Result<std::string> runMediaTool(const MediaTool& tool, const std::vector<std::string>& args) {
  ChildRun run = runProgram(tool.path, args, ChildOutput::Capture);
  TRY_VOID(checkRun(tool, run));
  return std::move(run.output);
}

Result<void> runMediaToolInto(const MediaTool& tool, const std::vector<std::string>& args,
                              File& into) {
  ProcessStream stream = TRY(startMediaTool(tool, args));
  std::vector<char> block(size_t{1} << 20);
  for (;;) {
    const size_t got = TRY(stream.output.read(block.data(), block.size()));
    if (got == 0) break;
    TRY_VOID(into.write({block.data(), got}));  // failing, the stream stops the tool
  }
  return finishMediaTool(tool, stream);
}

Result<ProcessStream> startMediaTool(const MediaTool& tool, const std::vector<std::string>& args) {
  return startProcessStream(tool.path, args);
}

Result<void> finishMediaTool(const MediaTool& tool, ProcessStream& stream) {
  return checkRun(tool, finishProcessStream(stream));
}

}  // namespace base
