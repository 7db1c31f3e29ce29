// What a run of cuetranslate is asked to do, as the command line gives it.
#pragma once

#include <cstdint>
#include <string>

namespace cuetranslate {

inline constexpr const char* kDefaultModel = "gpt-4o-mini";

struct Options {
  std::string input, output;
  std::string from, to;
  std::string engine = "apertium";  // or "openai"
  std::string model = kDefaultModel;
  std::string keyFile;
  std::string cacheFolder;
  int64_t jobs = 4;
  int64_t batch = 20;
  int64_t retries = 5;
  double charactersPerSecond = 0;  // 0: the target language's own rate
  double maxOver = -1;             // percent over budget that fails the run; below 0: none
  bool dryRun = false;
  bool quiet = false;
  bool listPairs = false;
};

}  // namespace cuetranslate
