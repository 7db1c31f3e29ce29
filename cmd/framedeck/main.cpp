// framedeck: pulls one image per slide out of a recorded talk and lists the
// slides and the stretches of moving video with their times.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/framedeck/run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return framedeck::run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
