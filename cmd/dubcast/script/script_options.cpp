/*
 * Checks that a run has exactly one non-empty script source and decides whether its output is
 * padded to fit.
 */
#include "cmd/dubcast/script/script_options.h"

namespace dubcast {

base::Result<void> validateInput(const ScriptOptions& script) {
  // Each comparison counts as 0 or 1, so the sum is the number of sources given.
  const int given = !script.VTTFile.empty() + !script.SayText.empty() + !script.TextFile.empty();
  if (given == 0) return base::fail("one of --vtt, --say, or --text must be provided");
  if (given > 1) return base::fail("only one of --vtt, --say, or --text may be provided");
  return {};
}

bool padsToFit(const ScriptOptions& script) {
  return script.AutoPad || !script.SayText.empty() || !script.TextFile.empty();
}

}  // namespace dubcast
