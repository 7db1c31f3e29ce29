// ffmpeg and ffprobe as every program runs them: found on PATH, started with
// an argument list and never through a shell, and one account of a failed
// run: its exit status and the last lines it wrote, where the reason stands,
// not pages of progress.
#pragma once

#include <string>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/process.h"
#include "internal/base/platform/process_stream.h"

namespace base {

struct MediaTool {
  std::string name;  // "ffmpeg", as failures name it
  std::string path;
};

// The tool of that name on PATH. Error: the lookup's, which names it.
Result<MediaTool> findMediaTool(const std::string& name);

// How a failed run ended, then what it said last: "exit status 1: <its last
// lines>", or the status alone when it said nothing.
std::string failureText(const ChildRun& run);

// Runs the tool and returns its output (standard output and error
// together). Error: "<name>: <failureText>".
Result<std::string> runMediaTool(const MediaTool& tool, const std::vector<std::string>& args);

// Runs the tool with its standard output written into the file as it comes,
// never held whole. Errors: as runMediaTool's (what it said from standard
// error), or the file's own.
Result<void> runMediaToolInto(const MediaTool& tool, const std::vector<std::string>& args,
                              File& into);

// Starts the tool with its standard output read through stream.output.
Result<ProcessStream> startMediaTool(const MediaTool& tool, const std::vector<std::string>& args);

// Waits for a started tool to end. Error: as runMediaTool's.
Result<void> finishMediaTool(const MediaTool& tool, ProcessStream& stream);

}  // namespace base
