// What a run tells its user as it goes. Stages report events here and never
// print: the verbosity, chosen once from --quiet, decides what is shown.
#pragma once

#include <fmt/format.h>

#include <iterator>
#include <ostream>
#include <string_view>

namespace base {

enum class Verbosity {
  Progress,  // every note
  Quiet,     // warnings and results only
};

// A small handle, copied freely: each piece of work done at once reports to
// its own stream of ordered lines through a copy with the same verbosity.
class Report {
 public:
  Report(std::ostream& lines, Verbosity verbosity) : lines_(&lines), verbosity_(verbosity) {}

  // The same verbosity, its lines to another stream.
  Report to(std::ostream& lines) const { return {lines, verbosity_}; }

  // A line of progress, not shown with --quiet.
  template <typename... Args>
  void note(fmt::format_string<Args...> format, Args&&... args) {
    if (verbosity_ == Verbosity::Quiet) return;
    writeLine("", format, std::forward<Args>(args)...);
  }

  // A line "Warning: ...", always shown.
  template <typename... Args>
  void warning(fmt::format_string<Args...> format, Args&&... args) {
    writeLine("Warning: ", format, std::forward<Args>(args)...);
  }

  // What the run was for (the dry-run listing, the closing summary), shown
  // as it stands.
  void result(std::string_view text);

  // Shows what was reported so far, before a step that takes a while.
  void flush();

  // False once something could not be written.
  bool intact() const { return static_cast<bool>(*lines_); }

  // Where the lines go, for a writer that keeps lines in order or beside a bar.
  std::ostream& lines() const { return *lines_; }

 private:
  // A line is formatted on the stack, however many a run reports.
  template <typename... Args>
  void writeLine(std::string_view prefix, fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer line;
    line.append(prefix);
    fmt::format_to(std::back_inserter(line), format, std::forward<Args>(args)...);
    line.push_back('\n');
    result({line.data(), line.size()});
  }

  std::ostream* lines_;
  Verbosity verbosity_;
};

}  // namespace base
