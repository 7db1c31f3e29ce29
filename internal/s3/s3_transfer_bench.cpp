// One S3 transfer through the client, for the benchmark script:
//   s3_transfer get|put <bucket> <key> <file>
// The session comes from the environment as in the dubbing tool.
#include <cstdio>
#include <string>

#include "internal/s3/client.h"
#include "internal/s3/session.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: s3_transfer get|put <bucket> <key> <file>\n", stderr);
    return 2;
  }
  const std::string op = argv[1];
  const auto session = s3::newSession();
  if (!session) {
    std::fprintf(stderr, "%s\n", session.error().message.c_str());
    return 1;
  }
  auto file =
      base::openFile(argv[4], op == "get" ? base::OpenMode::Truncate : base::OpenMode::Read, 0644);
  if (!file) {
    std::fprintf(stderr, "%s\n", file.error().message.c_str());
    return 1;
  }
  const auto done = op == "get" ? s3::getObject(*session, argv[2], argv[3], *file, UINT64_MAX)
                                : s3::putObject(*session, argv[2], argv[3], *file);
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().message.c_str());
    return 1;
  }
  return 0;
}
