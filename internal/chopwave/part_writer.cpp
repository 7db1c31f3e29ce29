#include "internal/chopwave/part_writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <utility>

#include "internal/base/files.h"

namespace chopwave {
namespace {

constexpr int64_t kHeaderSize = 44;
constexpr uint64_t kUnknownSize = std::numeric_limits<uint32_t>::max();

void putLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

base::Result<void> systemFailure(std::string_view op, const std::string& path) {
  return base::fail(fmt::format("wav: {} {}: {}", op, path, base::systemErrorText(errno)));
}

// "part_%03d.wav" for part index + 1, joined to the folder as given and
// cleaned ("out/./" + name -> "out/part_001.wav"; "" + name -> the bare name).
std::string partPath(const std::string& outDir, size_t index) {
  const auto name = fmt::format("part_{:03}.wav", index + 1);
  return (std::filesystem::path(outDir) / name).lexically_normal().string();
}

// Creates (or truncates) the file of part index with a placeholder header.
base::Result<int> createPart(const PartWriter& writer, size_t index, std::string& path) {
  path = partPath(writer.outDir, index);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::fail("open " + path + ": " + base::systemErrorText(errno));
  if (auto written = base::writeAll(fd, wavHeader(writer.format, kUnknownSize), path); !written) {
    ::close(fd);
    return base::wrap("wav", written.error());
  }
  return fd;
}

// Moves bytes [from, from + size) of one part's file, its end, to the end of
// another, through buffer (grown as needed, up to 1 MiB, and kept).
base::Result<void> moveTail(int fromFd, const std::string& fromPath, int64_t from, int64_t size,
                            int toFd, const std::string& toPath, std::vector<char>& buffer) {
  buffer.resize(std::max(buffer.size(), static_cast<size_t>(std::min<int64_t>(size, 1 << 20))));
  for (off_t offset = from;;) {
    const ssize_t got = ::pread(fromFd, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemFailure("read", fromPath);
    }
    if (got == 0) break;
    if (auto r = base::writeAll(toFd, {buffer.data(), static_cast<size_t>(got)}, toPath); !r) {
      return base::wrap("wav", r.error());
    }
    offset += got;
  }
  if (::ftruncate(fromFd, from) != 0) return systemFailure("truncate", fromPath);
  return {};
}

// Rewrites the placeholder sizes with the real ones.
base::Result<void> writeSizes(int fd, const std::string& path, const AudioFormat& format,
                              int64_t frames) {
  const std::string header = wavHeader(format, static_cast<uint64_t>(frames * format.frameSize()));
  if (::pwrite(fd, header.data() + 4, 4, 4) != 4 || ::pwrite(fd, header.data() + 40, 4, 40) != 4) {
    return systemFailure("write", path);
  }
  return {};
}

void closePart(PartWriter& writer) {
  if (writer.fd >= 0) ::close(writer.fd);
  writer.fd = -1;
}

}  // namespace

PartWriter::PartWriter(std::string dir, AudioFormat fmt) : outDir(std::move(dir)), format(fmt) {}

PartWriter::~PartWriter() { closePart(*this); }

std::string wavHeader(const AudioFormat& format, uint64_t dataBytes) {
  std::string h;
  h.reserve(kHeaderSize);
  h += "RIFF";
  putLE(h, dataBytes > kUnknownSize - 36 ? kUnknownSize : 36 + dataBytes, 4);
  h += "WAVEfmt ";
  putLE(h, 16, 4);
  putLE(h, 1, 2);  // integer PCM
  putLE(h, static_cast<uint64_t>(format.Channels), 2);
  putLE(h, static_cast<uint64_t>(format.Rate), 4);
  putLE(h, static_cast<uint64_t>(format.Rate * format.frameSize()), 4);
  putLE(h, static_cast<uint64_t>(format.frameSize()), 2);
  putLE(h, static_cast<uint64_t>(8 * format.BytesPerSample), 2);
  h += "data";
  putLE(h, std::min(kUnknownSize, dataBytes), 4);
  return h;
}

base::Result<void> appendFrames(PartWriter& writer, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (writer.fd < 0) writer.fd = TRY(createPart(writer, writer.parts.size(), writer.path));
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto r = base::writeAll(writer.fd, data, writer.path); !r)
    return base::wrap("wav", r.error());
  writer.frames += static_cast<int64_t>(bytes.size()) / writer.format.frameSize();
  return {};
}

base::Result<void> endPart(PartWriter& writer, int64_t end) {
  const int64_t kept = end - writer.start;
  const int64_t moved = writer.frames - kept;
  int nextFd = -1;
  std::string nextPath;
  if (moved > 0) {
    nextFd = TRY(createPart(writer, writer.parts.size() + 1, nextPath));
    if (auto r = moveTail(writer.fd, writer.path, kHeaderSize + kept * writer.format.frameSize(),
                          moved * writer.format.frameSize(), nextFd, nextPath, writer.moveBuffer);
        !r) {
      ::close(nextFd);
      return r;
    }
  }
  if (auto r = writeSizes(writer.fd, writer.path, writer.format, kept); !r) {
    if (nextFd >= 0) ::close(nextFd);
    return r;
  }
  closePart(writer);
  writer.parts.push_back(
      {writer.path, timeAt(writer.start, writer.format.Rate), timeAt(end, writer.format.Rate)});
  writer.fd = nextFd;
  writer.path = std::move(nextPath);
  writer.start = end;
  writer.frames = moved;
  return {};
}

base::Result<void> finishParts(PartWriter& writer) {
  if (writer.frames == 0) return {};
  return endPart(writer, writer.start + writer.frames);
}

}  // namespace chopwave
