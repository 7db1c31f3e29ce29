#include "cmd/cuetranslate/apertium.h"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

#include "cmd/cuetranslate/languages.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/base/platform/process.h"

namespace cuetranslate {
namespace {

// Passages go to one run of Apertium as paragraphs, each followed by a
// paragraph "[n]": its plain-text format passes brackets and digits through
// as they are, and no rule moves words across a line end, so the numbers
// both separate the translations and show that they line up. Paragraphs
// rather than lines, since each passage then starts a sentence, as its
// capital letter says.
std::string markerLine(size_t n) { return fmt::format("[{}]", n); }

std::string failureText(const base::ChildRun& run) {
  std::string text = run.error->message;
  if (const std::string_view said = base::trimSpace(run.output); !said.empty()) {
    text += ": " + std::string(said);
  }
  return text;
}

// A folder of this user's for one run's input and output, removed after.
class Scratch {
 public:
  static base::Result<Scratch> make() {
    return Scratch(
        TRY(base::makeUniqueFolder(base::joinPath(base::tempFolder(), "cuetranslate-"))));
  }
  Scratch(Scratch&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.clear(); }
  ~Scratch() {
    if (folder_.empty()) return;
    (void)base::removeFile(path("in.txt"));
    (void)base::removeFile(path("out.txt"));
    base::removeEmptyFolder(folder_);
  }
  std::string path(std::string_view name) const { return base::joinPath(folder_, name); }

 private:
  explicit Scratch(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};

base::Result<void> translateRun(const std::string& apertium, const std::string& mode,
                                std::vector<Passage*>& run) {
  std::string input;
  for (size_t i = 0; i < run.size(); i++) {
    input += run[i]->text + "\n\n" + markerLine(i) + "\n\n";
  }
  const Scratch scratch = TRY(Scratch::make());
  TRY_VOID(base::writeFile(scratch.path("in.txt"), input, 0600));
  const base::ChildRun done = base::runProgram(
      apertium, {"-u", "-f", "txt", mode, scratch.path("in.txt"), scratch.path("out.txt")},
      base::ChildOutput::Capture);
  if (done.error) return base::fail("apertium " + mode + ": " + failureText(done));
  const std::string output = TRY(base::readFile(scratch.path("out.txt")));
  std::istringstream lines(output);
  std::string line;
  for (size_t i = 0; i < run.size(); i++) {
    std::string translation;
    bool marked = false;
    while (std::getline(lines, line)) {
      if (line == markerLine(i)) {
        marked = true;
        break;
      }
      translation += line + "\n";
    }
    if (!marked) {
      return base::fail(
          fmt::format("apertium {}: its output does not line up with the cues", mode));
    }
    // Apertium leaves a double space where it drops a word.
    run[i]->translation = asOneLine(translation);
  }
  return {};
}

}  // namespace

base::Result<std::string> findApertium() {
  auto path = base::lookPath("apertium");
  if (!path) {
    return base::fail(
        "apertium is not installed: install the package apertium and a language pair, such as "
        "apertium-eng-spa");
  }
  return *path;
}

base::Result<std::vector<std::string>> installedPairs(const std::string& apertium) {
  const base::ChildRun listed = base::runProgram(apertium, {"-l"}, base::ChildOutput::Capture);
  if (listed.error) return base::fail("apertium -l: " + failureText(listed));
  std::vector<std::string> pairs;
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    if (const std::string_view pair = base::trimSpace(line); !pair.empty())
      pairs.emplace_back(pair);
  }
  return pairs;
}

base::Result<std::string> pairFor(const std::vector<std::string>& pairs, std::string_view from,
                                  std::string_view to) {
  const std::string mode = apertiumCode(from) + "-" + apertiumCode(to);
  if (std::ranges::find(pairs, mode) != pairs.end()) return mode;
  return base::fail(fmt::format(
      "no Apertium language pair from {} to {} is installed: install the package apertium-{} (or "
      "apertium-{}-{}, as Debian names the pair); --list-pairs shows the pairs there are",
      from, to, mode, apertiumCode(to), apertiumCode(from)));
}

base::Result<void> translateWithApertium(const std::string& apertium, const std::string& mode,
                                         std::vector<Passage>& passages) {
  // One run for the whole file: Apertium takes a while to load a pair and
  // then translates fast, and its pipeline of programs keeps the cores busy.
  std::vector<Passage*> spoken;
  for (Passage& p : passages) {
    if (!p.text.empty()) spoken.push_back(&p);
  }
  if (spoken.empty()) return {};
  return translateRun(apertium, mode, spoken);
}

}  // namespace cuetranslate
