// The I/O limit of a render, in one process: reads every file named on
// standard input once, in order, and writes <bytes> bytes to <output>, both
// through one reused 1 MiB buffer. Usage: dubcast_io_limit <output> <bytes>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "internal/base/platform/file.h"

namespace {

int fail(const base::Error& error) {
  std::fprintf(stderr, "%s\n", error.message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output> <bytes> < file-list\n", argv[0]);
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  std::string path;
  while (std::getline(std::cin, path)) {
    auto in = base::openFile(path, base::OpenMode::Read);
    if (!in) return fail(in.error());
    for (;;) {
      const auto got = in->read(buffer.data(), buffer.size());
      if (!got) return fail(got.error());
      if (*got < buffer.size()) break;
    }
  }
  auto out = base::openFile(argv[1], base::OpenMode::Truncate, 0644);
  if (!out) return fail(out.error());
  for (long long left = std::atoll(argv[2]); left > 0;) {
    const auto n = static_cast<size_t>(std::min<long long>(left, buffer.size()));
    if (auto written = out->write({buffer.data(), n}); !written) return fail(written.error());
    left -= static_cast<long long>(n);
  }
  return out->close() ? 0 : 1;
}
