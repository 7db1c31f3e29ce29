#include "internal/splitting/part_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "internal/audio/wav.h"
#include "internal/base/cli/numbered_names.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/private_dir.h"

namespace splitting {
namespace {

constexpr auto kHeaderSize = static_cast<int64_t>(audio::kHeaderSize);

std::string_view bytesOf(const std::array<char, audio::kHeaderSize>& header) {
  return {header.data(), header.size()};
}

std::string headerFor(const audio::AudioFormat& format, uint64_t dataBytes) {
  return std::string(
      bytesOf(audio::header(format.Channels, format.Rate, 8 * format.BytesPerSample, dataBytes)));
}

std::string partName(size_t index) {
  return base::numberedName(kPartNames, static_cast<int64_t>(index) + 1);
}

// name joined to the folder as given and cleaned ("out/./" + name ->
// "out/part_001.wav"; "" + name -> the bare name).
std::string pathInOutDir(const std::string& outDir, const std::string& name) {
  return base::joinPath(outDir, name);
}

base::Error overwritesInput(const std::string& path) {
  return {"cannot write parts over the input: " + path + " is the input file"};
}

// Opens the file of part index, empty, with a placeholder header. An
// existing file is emptied only once it is known not to be the input; a
// symbolic link, a pipe or another user's file in its place is refused
// rather than followed, waited on or written.
base::Result<base::File> createPart(const PartWriter& writer, size_t index) {
  base::File file = TRY(
      base::openOwnFileToWrite(pathInOutDir(writer.outDir, partName(index)), writer.permissions));
  const auto id = file.id();
  if (!id) return base::wrap("wav", id.error());
  if (*id == writer.input) return std::unexpected(overwritesInput(file.path));
  // Only a file with bytes is emptied: ext4 takes the emptying of a file for
  // its replacement and writes it out when it is closed, at the run's pace.
  const auto size = file.size();
  if (!size) return base::wrap("wav", size.error());
  if (*size > 0) {
    if (auto r = file.truncate(0); !r) return base::wrap("wav", r.error());
  }
  if (auto r = file.write(headerFor(writer.format, audio::kUnknownSize)); !r) {
    return base::wrap("wav", r.error());
  }
  return file;
}

// Moves bytes [from, from + size) of one part's file, its end, to the end of
// another, through buffer (grown as needed, up to 1 MiB, and kept).
base::Result<void> moveTail(base::File& from, int64_t at, int64_t size, base::File& to,
                            std::vector<char>& buffer) {
  buffer.resize(std::max(buffer.size(), static_cast<size_t>(std::min<int64_t>(size, 1 << 20))));
  for (auto offset = static_cast<uint64_t>(at);;) {
    const auto got = from.readAt(buffer.data(), buffer.size(), offset);
    if (!got) return base::wrap("wav", got.error());
    if (*got == 0) break;
    if (auto r = to.write({buffer.data(), *got}); !r) return base::wrap("wav", r.error());
    offset += *got;
  }
  if (auto r = from.truncate(static_cast<uint64_t>(at)); !r) return base::wrap("wav", r.error());
  return {};
}

// Rewrites the placeholder sizes with the real ones.
base::Result<void> writeSizes(base::File& file, const audio::AudioFormat& format, int64_t frames) {
  const std::string header = headerFor(format, static_cast<uint64_t>(frames * format.frameSize()));
  auto written = file.writeAt(std::string_view(header).substr(4, 4), 4);
  if (written) written = file.writeAt(std::string_view(header).substr(40, 4), 40);
  if (!written) return base::wrap("wav", written.error());
  return {};
}

}  // namespace

PartWriter::PartWriter(std::string dir, audio::AudioFormat fmt, base::FileId in)
    : outDir(std::move(dir)), format(fmt), input(in) {}

base::Result<void> checkInputIsNoPart(const PartWriter& writer) {
  // A folder that cannot be listed is left to the check at creation.
  const auto names = base::listDir(writer.outDir.empty() ? "." : writer.outDir);
  if (!names) return {};
  for (const std::string& name : *names) {
    if (!base::numberOf(kPartNames, name)) continue;
    const std::string path = pathInOutDir(writer.outDir, name);
    if (const auto id = base::fileIdOf(path); id && *id == writer.input) {
      return std::unexpected(overwritesInput(path));
    }
  }
  return {};
}

base::Result<void> appendFrames(PartWriter& writer, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (!writer.file.isOpen()) writer.file = TRY(createPart(writer, writer.parts.size()));
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto r = writer.file.write(data); !r) return base::wrap("wav", r.error());
  writer.frames += static_cast<int64_t>(bytes.size()) / writer.format.frameSize();
  return {};
}

base::Result<void> endPart(PartWriter& writer, int64_t end) {
  const int64_t kept = end - writer.start;
  const int64_t moved = writer.frames - kept;
  base::File next;
  if (moved > 0) {
    next = TRY(createPart(writer, writer.parts.size() + 1));
    TRY_VOID(moveTail(writer.file, kHeaderSize + kept * writer.format.frameSize(),
                      moved * writer.format.frameSize(), next, writer.moveBuffer));
  }
  TRY_VOID(writeSizes(writer.file, writer.format, kept));
  writer.parts.push_back({writer.file.path, audio::timeAt(writer.start, writer.format.Rate),
                          audio::timeAt(end, writer.format.Rate)});
  writer.file = std::move(next);
  writer.start = end;
  writer.frames = moved;
  return {};
}

base::Result<void> copyPart(PartWriter& writer, const PartSource& source, int64_t end) {
  writer.file = TRY(createPart(writer, writer.parts.size()));
  const auto first = static_cast<uint64_t>(writer.start);
  const auto bytes = static_cast<uint64_t>(end - writer.start) * source.frameSize;
  const auto copied =
      source.file.copyTo(writer.file, source.dataOffset + first * source.frameSize, bytes);
  if (!copied || *copied < bytes) {
    discardPart(writer);
    if (!copied) return base::wrap("wav", copied.error());
    return base::fail("wav: " + source.file.path + " ended while it was read");
  }
  writer.frames = end - writer.start;
  return endPart(writer, end);
}

base::Result<void> finishParts(PartWriter& writer) {
  if (writer.frames == 0) return {};
  return endPart(writer, writer.start + writer.frames);
}

void discardPart(PartWriter& writer) {
  if (!writer.file.isOpen()) return;
  const std::string path = writer.file.path;
  writer.file = base::File();
  (void)base::removeFile(path);
}

}  // namespace splitting
