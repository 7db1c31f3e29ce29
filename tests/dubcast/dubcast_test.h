// What the end-to-end tests of dubcast share: a scratch folder to run in, a
// fake speech service, and runs of the built program that reach the fake
// with a key, in the isolated environment of every run of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace kit::testing {

class DubcastTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  FakeTTS tts;
  std::string key = "test-key";  // a test may set its own before it runs

  // How dubcast runs: in dir, with the service's base URL and the key
  // (ELEVENLABS_API_KEY, which nullopt in env removes), and env added.
  ToolOptions runOptions(const EnvChanges& env = {}) const {
    ToolOptions options{
        .cwd = dir.path,
        .env = {{"ELEVENLABS_API_KEY", key}, {"ELEVENLABS_BASE_URL", tts.baseURL()}}};
    for (const auto& [name, value] : env) options.env[name] = value;
    return options;
  }

  ToolRun dubcast(const std::vector<std::string>& args, const EnvChanges& env = {}) const {
    return runTool("dubcast", args, runOptions(env));
  }
};

}  // namespace kit::testing
