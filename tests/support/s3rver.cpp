#include "tests/support/s3rver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/child_process.h"
#include "tests/support/test_environment.h"

namespace kit::testing {
namespace {

struct Process {
  S3rver peer;
  pid_t pid = -1;
  std::string dataDir;

  Process() {
    const auto node = base::lookPath("node");
    const std::string script =
        std::string(KIT_SOURCE_DIR) + "/tests/peers/node_modules/s3rver/bin/s3rver.js";
    if (!node) {
      peer.problem = node.error().message;
      return;
    }
    if (!base::pathExists(script)) {
      peer.problem = script + " is missing (run scripts/install-deps)";
      return;
    }
    char pattern[] = "/tmp/s3rver-test.XXXXXX";
    if (!::mkdtemp(pattern)) {
      peer.problem = "mkdtemp failed";
      return;
    }
    dataDir = pattern;
    const std::string log = dataDir + ".log";
    const std::vector<std::string> args = {
        *node, script, "-d", dataDir + "/data",    "-a",      "127.0.0.1",
        "-p",  "0",    "-s", "--configure-bucket", testBucket};
    // Its output goes to the log, which it writes its port into.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const Spawned spawned =
        spawnChild({.argv = args, .env = environmentWith({}), .out = logFd, .err = logFd});
    if (logFd >= 0) ::close(logFd);
    pid = spawned.pid;
    const int rc = spawned.error;
    if (rc != 0) {
      peer.problem = "cannot start s3rver: " + base::systemErrorText(rc);
      return;
    }
    // It prints "S3rver listening on 127.0.0.1:<port>" once it accepts requests.
    const std::string marker = "listening on 127.0.0.1:";
    for (int i = 0; i < 200; i++) {
      const std::string text = base::readFile(log).value_or("");
      if (const size_t at = text.find(marker); at != std::string::npos) {
        const size_t end = text.find_first_not_of("0123456789", at + marker.size());
        if (end != std::string::npos) {
          peer.endpoint =
              "http://127.0.0.1:" + text.substr(at + marker.size(), end - at - marker.size());
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    peer.problem = "s3rver did not start: " + base::readFile(log).value_or("");
  }

  ~Process() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (!dataDir.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dataDir, ignored);
      std::filesystem::remove(dataDir + ".log", ignored);
    }
  }
};

}  // namespace

const S3rver& sharedS3rver() {
  static const Process process;
  return process.peer;
}

ScopedEnv::Changes s3rverEnvironment(const S3rver& peer) {
  ScopedEnv::Changes changes = clearedAwsEnvironment();
  changes["AWS_ENDPOINT_URL_S3"] = peer.endpoint;
  changes["AWS_REGION"] = "us-east-1";
  changes["AWS_ACCESS_KEY_ID"] = "S3RVER";
  changes["AWS_SECRET_ACCESS_KEY"] = "S3RVER";
  return changes;
}

}  // namespace kit::testing
