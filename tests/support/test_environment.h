// The environment of what a test runs: never the machine's keys, services,
// bucket, voice or home, only what the test sets.
#pragma once

#include "tests/support/child_process.h"

namespace kit::testing {

// Every variable that steers the S3 session, cleared, so that a test sees
// only what it sets (and never the machine's own keys or metadata service).
EnvChanges clearedAwsEnvironment();

// Those cleared, then a session pointed at a stand-in store on 127.0.0.1
// with example keys.
EnvChanges standInStoreEnvironment(int port);

// The changes that isolate a program a test runs: no key, base URL, default
// voice, bucket or AWS variable from the machine, and HOME and TMPDIR in
// folders of the running test's own, made at its first run and shared by
// its later runs, as one user's runs share them.
EnvChanges isolatedEnvironment();

}  // namespace kit::testing
