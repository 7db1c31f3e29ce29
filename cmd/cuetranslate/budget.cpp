/*
 * Gives each passage a number of characters from its cue's time and reports the translations that
 * exceed it. passageBudgets works on the source text; once the translations are in, overBudget
 * compares them by index, so both need the same passages in the same order.
 */
#include "cmd/cuetranslate/budget.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace cuetranslate {

std::vector<size_t> passageBudgets(const std::vector<const CueBlock*>& cues,
                                   const std::vector<Passage>& passages, double rate) {
  std::map<size_t, size_t> cueCharacters;
  // The totals need a pass of their own, since a share depends on all passages of the cue.
  for (const Passage& p : passages) cueCharacters[p.cue] += characterCount(p.text);
  std::vector<size_t> budgets;
  for (const Passage& p : passages) {
    const CueBlock& cue = *cues[p.cue];
    const double seconds = std::chrono::duration<double>(cue.times.end - cue.times.start).count();
    const size_t total = cueCharacters[p.cue];
    const double share =
        total == 0 ? 0 : static_cast<double>(characterCount(p.text)) / static_cast<double>(total);
    // For a 2 s cue at 17 characters per second, passages of 30 and 10 characters get 25.5 and
    // 8.5, cut to 25 and 8.
    const auto budget = static_cast<size_t>(std::floor(seconds * rate * share));
    budgets.push_back(p.text.empty() ? 0 : std::max<size_t>(budget, 1));
  }
  return budgets;
}

double OverBudget::percentOver() const {
  // Needs characters above a budget of at least 1: the unsigned difference would wrap otherwise.
  return 100.0 * static_cast<double>(characters - budget) / static_cast<double>(budget);
}

std::vector<OverBudget> overBudget(const std::vector<Passage>& passages,
                                   const std::vector<size_t>& budgets) {
  std::vector<OverBudget> over;
  for (size_t i = 0; i < passages.size(); i++) {
    if (passages[i].text.empty()) continue;
    const size_t characters = characterCount(passages[i].translation);
    if (characters > budgets[i]) over.push_back({passages[i].id, characters, budgets[i]});
  }
  return over;
}

std::string budgetSummary(const std::vector<OverBudget>& over, size_t cueCount) {
  if (over.empty()) {
    return fmt::format("All {} cue{} within their length budget.", cueCount,
                       cueCount == 1 ? " is" : "s are");
  }
  std::string line = fmt::format("{} of {} cues over their length budget:", over.size(), cueCount);
  for (size_t i = 0; i < over.size(); i++) {
    line += fmt::format("{} cue {} by {} characters ({:.0f}%)", i == 0 ? "" : ",", over[i].id,
                        over[i].characters - over[i].budget, over[i].percentOver());
  }
  return line + ".";
}

}  // namespace cuetranslate
