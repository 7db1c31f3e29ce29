// One S3 transfer through the client, for the benchmark script:
//   s3_transfer get|put <bucket> <key> <file>
// The session comes from the environment as in the dubbing tool.
#include <fcntl.h>
#include <unistd.h>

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
  const int fd = op == "get" ? ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                             : ::open(argv[4], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[4]);
    return 1;
  }
  const auto done = op == "get" ? s3::getObject(*session, argv[2], argv[3], fd)
                                : s3::putObject(*session, argv[2], argv[3], fd);
  ::close(fd);
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().message.c_str());
    return 1;
  }
  return 0;
}
