/*
 * Writes a stream of PCM frames as numbered WAV files whose cuts may be known only after later
 * frames have been written. appendFrames creates the current file when bytes arrive and counts its
 * frames. endPart moves the frames beyond the cut to the next file, puts the real sizes in the
 * header and makes the next file current; finishParts does the same for what is left at the end.
 * Files are compared with the input by device and inode, so that it is not emptied as a part.
 */
#include "internal/chopwave/part_writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "internal/base/files.h"

namespace chopwave {
namespace {

constexpr int64_t kHeaderSize = 44;
// The largest value of the header's 32-bit size fields, used both as the placeholder and for data
// too long for them.
constexpr uint64_t kUnknownSize = std::numeric_limits<uint32_t>::max();

void putLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

base::Result<void> systemFailure(std::string_view op, const std::string& path) {
  return base::fail(fmt::format("wav: {} {}: {}", op, path, base::systemErrorText(errno)));
}

// Indexes count from 0 and names from 1: 0 gives part_001.wav, 999 gives part_1000.wav.
std::string partName(size_t index) { return fmt::format("part_{:03}.wav", index + 1); }

// name joined to the folder as given and cleaned ("out/./" + name ->
// "out/part_001.wav"; "" + name -> the bare name).
std::string pathInOutDir(const std::string& outDir, const std::string& name) {
  return (std::filesystem::path(outDir) / name).lexically_normal().string();
}

// Whether name is partName of some index: "part_" and at least three
// digits, zero-filled to three only, then ".wav".
bool isPartName(std::string_view name) {
  constexpr std::string_view prefix = "part_", suffix = ".wav";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  // Prefix and suffix cannot overlap, as "part_" holds no dot, so this length does not wrap below
  // zero.
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Building the name again rejects other spellings: part_01.wav parses as 1, but partName(0) is
  // part_001.wav. The test for at least 1 keeps number - 1 from wrapping on part_000.wav.
  return ec == std::errc() && end == digits.data() + digits.size() && number >= 1 &&
         partName(number - 1) == name;
}

base::Error overwritesInput(const std::string& path) {
  return {"cannot write parts over the input: " + path + " is the input file"};
}

// Opens the file of part index, empty, with a placeholder header. An
// existing file is emptied only once it is known not to be the input, and
// a symbolic link in its place is refused rather than followed.
base::Result<int> createPart(const PartWriter& writer, size_t index, std::string& path) {
  path = pathInOutDir(writer.outDir, partName(index));
  // Read access is needed because moveTail later reads the tail back through this descriptor.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Saved because lstat may change errno. ELOOP can also come from links in the folders of the
    // path, so lstat checks that the last name itself is a link.
    const int error = errno;
    struct stat link {};
    if (error == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return base::fail("open " + path + ": is a symbolic link");
    }
    return base::fail("open " + path + ": " + base::systemErrorText(error));
  }
  struct stat file {};
  base::Result<void> ready;
  if (::fstat(fd, &file) != 0) {
    ready = systemFailure("stat", path);
  } else if (FileId{file.st_dev, file.st_ino} == writer.input) {
    ready = std::unexpected(overwritesInput(path));
  } else if (S_ISREG(file.st_mode) && ::ftruncate(fd, 0) != 0) {
    ready = systemFailure("truncate", path);
  } else if (auto written = base::writeAll(fd, wavHeader(writer.format, kUnknownSize), path);
             !written) {
    ready = base::wrap("wav", written.error());
  }
  // Each failed step ends here, with its message already built, so close cannot disturb the errno
  // it reports.
  if (!ready) {
    ::close(fd);
    return std::unexpected(ready.error());
  }
  return fd;
}

// Moves bytes [from, from + size) of one part's file, its end, to the end of
// another, through buffer (grown as needed, up to 1 MiB, and kept).
base::Result<void> moveTail(int fromFd, const std::string& fromPath, int64_t from, int64_t size,
                            int toFd, const std::string& toPath, std::vector<char>& buffer) {
  // size only sets the buffer; the loop copies up to the end of the file. It must be above 0, as
  // endPart ensures, because an empty buffer would look like the end of the file.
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
  // The tail is cut off only after all of it has been copied, so a failed copy leaves the source
  // file whole.
  if (::ftruncate(fromFd, from) != 0) return systemFailure("truncate", fromPath);
  return {};
}

// Rewrites the placeholder sizes with the real ones.
base::Result<void> writeSizes(int fd, const std::string& path, const AudioFormat& format,
                              int64_t frames) {
  // For 1000 frames of 4 bytes, 4036 goes to offset 4 (the RIFF size) and 4000 to offset 40 (the
  // data size).
  const std::string header = wavHeader(format, static_cast<uint64_t>(frames * format.frameSize()));
  if (::pwrite(fd, header.data() + 4, 4, 4) != 4 || ::pwrite(fd, header.data() + 40, 4, 40) != 4) {
    return systemFailure("write", path);
  }
  return {};
}

void closePart(PartWriter& writer) {
  if (writer.fd >= 0) ::close(writer.fd);
  // Marks the file as closed, so that the destructor does not close the descriptor again.
  writer.fd = -1;
}

}  // namespace

PartWriter::PartWriter(std::string dir, AudioFormat fmt, FileId in)
    : outDir(std::move(dir)), format(fmt), input(in) {}

PartWriter::~PartWriter() { closePart(*this); }

std::string wavHeader(const AudioFormat& format, uint64_t dataBytes) {
  std::string h;
  h.reserve(kHeaderSize);
  h += "RIFF";
  // The RIFF size leaves out its first 8 bytes: 44 - 8 = 36 header bytes plus the data. Comparing
  // with the limit less 36 avoids overflow in the sum.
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

base::Result<void> checkInputIsNoPart(const PartWriter& writer) {
  // A folder that cannot be listed is left to the check at creation.
  std::error_code error;
  std::filesystem::directory_iterator entries(writer.outDir.empty() ? "." : writer.outDir, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    struct stat file {};
    // stat follows links, so a part name that is a symbolic or hard link to the input is found
    // too.
    if (isPartName(name) && ::stat(entries->path().c_str(), &file) == 0 &&
        FileId{file.st_dev, file.st_ino} == writer.input) {
      return std::unexpected(overwritesInput(pathInOutDir(writer.outDir, name)));
    }
  }
  return {};
}

base::Result<void> appendFrames(PartWriter& writer, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  // parts holds the finished parts only, so its size is the index of the current one.
  if (writer.fd < 0) writer.fd = TRY(createPart(writer, writer.parts.size(), writer.path));
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto r = base::writeAll(writer.fd, data, writer.path); !r)
    return base::wrap("wav", r.error());
  // bytes must hold whole frames: the division leaves a partial frame out of the count although it
  // is already in the file.
  writer.frames += static_cast<int64_t>(bytes.size()) / writer.format.frameSize();
  return {};
}

base::Result<void> endPart(PartWriter& writer, int64_t end) {
  // end is a frame index in the whole stream, at most start + frames. With start 1000, 5000 frames
  // written and end 4000, 3000 are kept and 2000 move on to the part that starts at 4000.
  const int64_t kept = end - writer.start;
  const int64_t moved = writer.frames - kept;
  int nextFd = -1;
  std::string nextPath;
  if (moved > 0) {
    // The current part is not in parts yet, so the next one's index is one higher.
    nextFd = TRY(createPart(writer, writer.parts.size() + 1, nextPath));
    if (auto r = moveTail(writer.fd, writer.path, kHeaderSize + kept * writer.format.frameSize(),
                          moved * writer.format.frameSize(), nextFd, nextPath, writer.moveBuffer);
        !r) {
      ::close(nextFd);
      return r;
    }
  }
  if (auto r = writeSizes(writer.fd, writer.path, writer.format, kept); !r) {
    // The writer does not own the next file until the end of this function, so each failure before
    // that closes it here.
    if (nextFd >= 0) ::close(nextFd);
    return r;
  }
  closePart(writer);
  writer.parts.push_back(
      {writer.path, timeAt(writer.start, writer.format.Rate), timeAt(end, writer.format.Rate)});
  // When nothing moved this is -1, and the next appendFrames creates the file.
  writer.fd = nextFd;
  writer.path = std::move(nextPath);
  writer.start = end;
  writer.frames = moved;
  return {};
}

base::Result<void> finishParts(PartWriter& writer) {
  // A cut exactly after the last frame leaves nothing, and no empty part is made.
  if (writer.frames == 0) return {};
  return endPart(writer, writer.start + writer.frames);
}

}  // namespace chopwave
