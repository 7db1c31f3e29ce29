// The transcription service's stand-in for the benchmark: answers every
// upload with one SRT cue, prints its base URL, and runs until its standard
// input ends.
#include <iostream>
#include <string>

#include "tests/support/fake_transcription_service.h"

int main() {
  openai::testing::FakeService service;
  service.answer = [](const openai::testing::Received&, size_t) {
    return openai::testing::Reply{200, "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"};
  };
  std::cout << service.baseURL() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
