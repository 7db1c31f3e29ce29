/*
 * Moves and ends a ProcessStream and reads back the tail of its error file. The process field
 * alone marks who holds the child: a move leaves -1 behind, so the emptied source stops nothing.
 * How a child is stopped is left to the platform's side.
 */
#include "internal/base/platform/process_stream.h"

#include <cstdint>
#include <utility>

#include "internal/base/platform/process_stream_side.h"

namespace base {

constexpr std::uint64_t kKeptErrorBytes = std::uint64_t{64} * 1024;

ProcessStream::ProcessStream(ProcessStream&& other) noexcept
    : output(std::move(other.output)),
      errors(std::move(other.errors)),
      process(std::exchange(other.process, -1)) {}

ProcessStream& ProcessStream::operator=(ProcessStream&& other) noexcept {
  if (this != &other) {
    // The old child is stopped before its handle is overwritten; afterwards nothing could reach
    // it.
    stopProcessStream(*this);
    output = std::move(other.output);
    errors = std::move(other.errors);
    process = std::exchange(other.process, -1);
  }
  return *this;
}

ProcessStream::~ProcessStream() { stopProcessStream(*this); }

std::string keptErrors(File& errors) {
  const auto size = errors.size();
  if (!size) return "";
  // Of 200007 bytes, reading starts at 134471 and takes the last 65536; up to 64 KiB is read from
  // 0.
  const std::uint64_t from = *size > kKeptErrorBytes ? *size - kKeptErrorBytes : 0;
  std::string text(static_cast<std::size_t>(*size - from), '\0');
  const auto got = errors.readAt(text.data(), text.size(), from);
  // A short read trims the text, a failed one empties it.
  text.resize(got ? *got : 0);
  return text;
}

}  // namespace base
