/*
 * Reads WebVTT or SRT text into blocks and writes them back in either format. parseCueFile splits
 * the text at blank lines and tries each block as a cue; a block that is none keeps its lines as
 * they are. Written in its own format, a file repeats its timing lines, notes and closing blank
 * lines, while the other format gets the cues alone, with timing lines built anew from the parsed
 * times.
 */
#include "cmd/cuetranslate/cue_file.h"

#include <fmt/format.h>

#include <optional>

#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"

namespace cuetranslate {
namespace {

// The blank-line separated blocks of the content, each with the number of
// its first line.
struct RawBlock {
  size_t firstLine = 0;
  std::vector<std::string> lines;
};

// The count grows with each blank line and any other line resets it, so what remains is the run at
// the end: "A\n\n\nB\n\n" gives two blocks and a count of 1.
std::vector<RawBlock> splitBlocks(std::string_view content, size_t& blankLinesAtEnd) {
  std::vector<RawBlock> blocks;
  subtitles::LineReader reader(content);
  RawBlock current;
  for (std::string_view line; reader.next(line);) {
    if (subtitles::isBlankLine(line)) {
      // Several blank lines in a row add no empty block, so readCue can rely on lines[0].
      if (!current.lines.empty()) blocks.push_back(std::move(current));
      current = {};
      blankLinesAtEnd++;
      continue;
    }
    blankLinesAtEnd = 0;
    if (current.lines.empty()) current.firstLine = reader.number;
    current.lines.emplace_back(line);
  }
  if (!current.lines.empty()) blocks.push_back(std::move(current));
  return blocks;
}

// A cue's block: its timing on the first line, or on the second after an
// identifier. Other blocks are nullopt.
base::Result<std::optional<CueBlock>> readCue(const RawBlock& raw) {
  size_t timingAt = 0;
  if (!subtitles::isTimingLine(raw.lines[0])) {
    // A block without a timing line is no error, just not a cue. One that has such a line but
    // cannot be parsed fails the whole file.
    if (raw.lines.size() < 2 || !subtitles::isTimingLine(raw.lines[1])) return std::nullopt;
    timingAt = 1;
  }
  auto times = subtitles::parseCueTimes(raw.lines[timingAt]);
  if (!times) {
    return base::fail(fmt::format("line {}: {}", raw.firstLine + timingAt, times.error().message));
  }
  // A cue whose timing is its last line gets an empty range here and so no text lines.
  CueBlock cue{
      .id = timingAt == 1 ? raw.lines[0] : "",
      .timing = raw.lines[timingAt],
      .times = *times,
      .lines = {raw.lines.begin() + static_cast<std::ptrdiff_t>(timingAt) + 1, raw.lines.end()}};
  return cue;
}

std::string newlineOf(std::string_view content) {
  // The first line break decides for the whole output, so mixed line ends come out alike. Text
  // without one gets "\n".
  const size_t end = content.find_first_of("\r\n");
  if (end != std::string_view::npos && content.substr(end).starts_with("\r\n")) return "\r\n";
  return "\n";
}

// HH:MM:SS,mmm or HH:MM:SS.mmm.
std::string timestamp(base::Duration t, char decimal) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
  // 3,723,004 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms: 01:02:03.004
  // in WebVTT. Hours are not reduced and may take more than two digits.
  return fmt::format("{:02}:{:02}:{:02}{}{:03}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                     decimal, ms % 1000);
}

// The timing line in the other format: SubRip's has no cue settings and
// commas before the milliseconds.
std::string convertedTiming(const CueBlock& cue, SubtitleFormat to) {
  const char decimal = to == SubtitleFormat::SRT ? ',' : '.';
  return timestamp(cue.times.start, decimal) + " --> " + timestamp(cue.times.end, decimal);
}

void appendLine(std::string& out, std::string_view line, const std::string& newline) {
  out.append(line);
  out.append(newline);
}

}  // namespace

base::Result<CueFile> parseCueFile(std::string_view content) {
  CueFile file;
  file.newline = newlineOf(content);
  std::string_view body = content;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  // The character after the word must end it, so a first line such as "WEBVTTX" does not make the
  // file WebVTT.
  const bool webVTT =
      body.starts_with("WEBVTT") &&
      (body.size() == 6 || body[6] == ' ' || body[6] == '\t' || body[6] == '\n' || body[6] == '\r');
  file.format = webVTT ? SubtitleFormat::WebVTT : SubtitleFormat::SRT;
  std::vector<RawBlock> raw = splitBlocks(content, file.blankLinesAtEnd);
  for (size_t i = 0; i < raw.size(); i++) {
    Block block;
    // The WebVTT header is never a cue, whatever its lines hold.
    if (!(webVTT && i == 0)) {
      if (auto cue = TRY(readCue(raw[i]))) {
        block.isCue = true;
        block.cue = std::move(*cue);
      }
    }
    // The lines can be moved because readCue took copies and found no cue in them.
    if (!block.isCue) block.lines = std::move(raw[i].lines);
    file.blocks.push_back(std::move(block));
  }
  return file;
}

base::Result<SubtitleFormat> formatOfPath(const std::string& path) {
  const std::string extension = base::lowerAscii(base::extensionOf(path));
  if (extension == ".vtt") return SubtitleFormat::WebVTT;
  if (extension == ".srt") return SubtitleFormat::SRT;
  return base::fail("the output's name must end in .vtt or .srt: " + path);
}

std::string writeCueFile(const CueFile& file, SubtitleFormat format) {
  const std::string& nl = file.newline;
  const bool same = format == file.format;
  std::string out;
  // The first cue then finds out not empty and puts a blank line before itself, which separates it
  // from this header.
  if (format == SubtitleFormat::WebVTT && !same) out += "WEBVTT" + nl;
  size_t number = 0;
  for (const Block& block : file.blocks) {
    // Notes, styles and the header mean nothing in SubRip.
    if (!block.isCue && !same) continue;
    // The blank line goes before a block, not after it, so that the end of the file is left to
    // blankLinesAtEnd.
    if (!out.empty()) out += nl;
    if (!block.isCue) {
      for (const std::string& line : block.lines) appendLine(out, line, nl);
      continue;
    }
    const CueBlock& cue = block.cue;
    number++;
    // WebVTT identifiers may be missing or any text, so cues going to SubRip are numbered from 1.
    // In the other direction identifiers are kept.
    if (format == SubtitleFormat::SRT && !same) {
      appendLine(out, std::to_string(number), nl);
    } else if (!cue.id.empty()) {
      appendLine(out, cue.id, nl);
    }
    // The original line keeps cue settings and spacing that the parsed times do not hold.
    appendLine(out, same ? cue.timing : convertedTiming(cue, format), nl);
    for (const std::string& line : cue.lines) appendLine(out, line, nl);
  }
  if (same) {
    for (size_t i = 0; i < file.blankLinesAtEnd; i++) out += nl;
  }
  return out;
}

// The pointers lead into file.blocks: they let a caller change the cues in place, and hold while
// the file lives and no block is added or removed.
std::vector<CueBlock*> cuesOf(CueFile& file) {
  std::vector<CueBlock*> cues;
  for (Block& block : file.blocks) {
    if (block.isCue) cues.push_back(&block.cue);
  }
  return cues;
}

}  // namespace cuetranslate
