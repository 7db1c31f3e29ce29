// The chat-completions service's stand-in for the benchmark: translates
// every asked cue into itself, after the given latency in milliseconds
// (default none), answering 429 past the given number of requests in flight
// (default no limit). Prints its base URL and runs until its standard input
// ends.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/fake_chat_service.h"

int main(int argc, char** argv) {
  kit::testing::FakeChatService service;
  service.limitInFlight(argc > 2 ? std::atoi(argv[2]) : 0,
                        std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 0));
  std::cout << service.baseURL() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
