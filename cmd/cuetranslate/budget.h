// The length budget: a translation longer than its cue can be spoken in is
// a clip that the dub must stretch or push back. Each passage may have as
// many characters as its share of the cue's time allows at the language's
// rate.
#pragma once

#include <string>
#include <vector>

#include "cmd/cuetranslate/cue_file.h"
#include "cmd/cuetranslate/spoken_text.h"

namespace cuetranslate {

// Each passage's budget: its cue's duration times the rate (characters per
// second), shared between a cue's passages by the length of their text; at
// least 1 for a passage with text.
std::vector<size_t> passageBudgets(const std::vector<const CueBlock*>& cues,
                                   const std::vector<Passage>& passages, double rate);

struct OverBudget {
  std::string id;
  size_t characters = 0, budget = 0;
  double percentOver() const;
};

std::vector<OverBudget> overBudget(const std::vector<Passage>& passages,
                                   const std::vector<size_t>& budgets);

// The summary line: "All 12 cues are within their length budget." or
// "3 of 12 cues are over their length budget: cue 4 by 5 characters (12%), ...".
std::string budgetSummary(const std::vector<OverBudget>& over, size_t cueCount);

}  // namespace cuetranslate
