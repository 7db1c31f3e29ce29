// The S3 peer of the tests: s3rver from tests/peers, started once per test
// binary on a free port of 127.0.0.1 with the bucket "test-bucket", and
// stopped when the binary ends.
#pragma once

#include <string>

#include "tests/support/scoped_env.h"

namespace kit::testing {

struct S3rver {
  std::string endpoint;  // "http://127.0.0.1:<port>"
  std::string problem;   // why it could not start; empty when it runs
};

constexpr const char* testBucket = "test-bucket";

const S3rver& sharedS3rver();

// The environment of a session talking to the peer with its own key pair.
ScopedEnv::Changes s3rverEnvironment(const S3rver& peer);

}  // namespace kit::testing
