/*
 * Filters a character stream down to its warning lines, deciding on each line as early as its
 * characters allow.
 */
#include "cmd/dubcast/quiet_output.h"

#include <string_view>

namespace dubcast {
namespace {

constexpr std::string_view kWarning = "Warning: ";

}  // namespace

void WarningsOnlyBuffer::put(char c) {
  if (!dropping_) {
    line_ += c;
    // "Wa" may still become a warning and is held; "Wb" cannot, so the rest of that line is
    // dropped.
    if (line_.size() <= kWarning.size() && !kWarning.starts_with(line_) && c != '\n') {
      dropping_ = true;
      line_.clear();
    } else if (c == '\n') {
      // A line is passed on only at its newline, so an unfinished warning stays held.
      if (line_.starts_with(kWarning)) out_ << line_;
      line_.clear();
    }
    return;
  }
  if (c == '\n') dropping_ = false;
}

WarningsOnlyBuffer::int_type WarningsOnlyBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  put(traits_type::to_char_type(c));
  return c;
}

std::streamsize WarningsOnlyBuffer::xsputn(const char* text, std::streamsize size) {
  for (std::streamsize i = 0; i < size; i++) put(text[i]);
  return size;
}

int WarningsOnlyBuffer::sync() {
  out_.flush();
  return out_ ? 0 : -1;
}

}  // namespace dubcast
