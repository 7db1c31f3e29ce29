/*
 * Estimates the time left from the time spent per unit of audio so far, and words it with the
 * elapsed time for a progress line.
 */
#include "cmd/transcribe/progress_times.h"

#include <fmt/format.h>

#include <ratio>

namespace transcribe {

std::optional<base::Duration> estimateLeft(base::Duration spent, base::Duration audioDone,
                                           base::Duration audioLeft) {
  if (audioDone <= base::Duration::zero() || audioLeft <= base::Duration::zero()) {
    return std::nullopt;
  }
  // 20 s spent on 5 min of audio is a pace of 1/15, so 10 min more need 40 s.
  const double pace = static_cast<double>(spent.count()) / static_cast<double>(audioDone.count());
  return base::Duration(static_cast<int64_t>(pace * static_cast<double>(audioLeft.count())));
}

std::string timesText(base::Duration elapsed, std::optional<base::Duration> left) {
  using Tenths = std::chrono::duration<int64_t, std::deci>;
  // Rounds to the nearest tenth, so 12.345 s reads 12.3s.
  const std::string elapsedText = base::durationText(std::chrono::round<Tenths>(elapsed));
  if (!left) return fmt::format(" ({} elapsed)", elapsedText);
  return fmt::format(" ({} elapsed, about {} left)", elapsedText,
                     base::durationText(std::chrono::round<std::chrono::seconds>(*left)));
}

}  // namespace transcribe
