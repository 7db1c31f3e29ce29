/*
 * Hands finished text to the stream the report points at, unchanged, and flushes that stream on
 * request.
 */
#include "internal/base/cli/report.h"

namespace base {

void Report::result(std::string_view text) {
  lines_->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Report::flush() { lines_->flush(); }

}  // namespace base
