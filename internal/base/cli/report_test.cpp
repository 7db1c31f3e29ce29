#include "internal/base/cli/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace base {
namespace {

// One of each event, through the report and through a copy of it that
// writes to a stream of its own, as a clip made beside others does.
std::string reported(Verbosity verbosity) {
  std::ostringstream out, clipLines;
  Report report(out, verbosity);
  report.note("Mixing {} segments...", 2);
  Report clip = report.to(clipLines);
  clip.note("Segment {}/{} found in local cache", 1, 2);
  clip.warning("Failed to upload segment to S3: {}", "denied");
  out << clipLines.str();
  report.warning("the output is silent");
  report.result("Summary: out.wav\n");
  return out.str();
}

TEST(Report, VerbosityDecidesWhatIsShown) {
  EXPECT_EQ(reported(Verbosity::Progress),
            "Mixing 2 segments...\n"
            "Segment 1/2 found in local cache\n"
            "Warning: Failed to upload segment to S3: denied\n"
            "Warning: the output is silent\n"
            "Summary: out.wav\n");
  EXPECT_EQ(reported(Verbosity::Quiet),
            "Warning: Failed to upload segment to S3: denied\n"
            "Warning: the output is silent\n"
            "Summary: out.wav\n");
}

}  // namespace
}  // namespace base
