// The I/O limit of a render, in one process: reads every file named on
// standard input once, in order, and writes <bytes> bytes to <output>, both
// through one reused 1 MiB buffer. Usage: dubcast_io_limit <output> <bytes>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output> <bytes> < file-list\n", argv[0]);
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  std::string path;
  while (std::getline(std::cin, path)) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (long long left = std::atoll(argv[2]); left > 0;) {
    const auto n = static_cast<size_t>(std::min<long long>(left, buffer.size()));
    if (::write(out, buffer.data(), n) != static_cast<ssize_t>(n)) {
      std::perror(argv[1]);
      return 1;
    }
    left -= static_cast<long long>(n);
  }
  return ::close(out) == 0 ? 0 : 1;
}
