// The speech service's stand-in for the benchmark: every answer takes the
// given latency, and past the given number of requests in flight it answers
// 429 at once, as the real service does for an account's concurrency. Each
// answer is 1.5 s of audio. Prints its base URL and runs until its standard
// input ends; then prints the most requests it had in flight and its 429s.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/fake_speech_service.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dubcast_fake_speech <latency ms> <most in flight>\n";
    return 2;
  }
  kit::testing::FakeTTS service;
  service.setResponder([](const kit::testing::TTSCall&) {
    return kit::testing::TTSReply{200, kit::testing::pcmTone(66150), -1};
  });
  service.limitInFlight(std::atoi(argv[2]), std::chrono::milliseconds(std::atoi(argv[1])));
  std::cout << service.baseURL() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  const auto refused = service.faultsSent();
  const auto at = refused.find("429 in flight");
  std::cout << "peak in flight " << service.peakInFlight() << ", 429 answers "
            << (at == refused.end() ? 0 : at->second) << std::endl;
  return 0;
}
