#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace kit::testing {
namespace {

// The folder that holds every test's HOME and TMPDIR, removed when the
// binary ends, kept (and its path printed) when a test failed.
class IsolationRoot {
 public:
  IsolationRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kit-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create " << pattern;
    path_ = pattern;
  }
  ~IsolationRoot() {
    if (::testing::UnitTest::GetInstance()->Failed()) {
      std::cerr << "homes of the tests kept: " << path_ << '\n';
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  IsolationRoot(const IsolationRoot&) = delete;
  IsolationRoot& operator=(const IsolationRoot&) = delete;

  // A folder of the running test's own, made when first asked for.
  std::string folderOfTheTest(const std::string& name) const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string key = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    std::ranges::replace(key, '/', '_');
    const std::string folder = path_ + "/" + key + "/" + name;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) ADD_FAILURE() << "cannot create " << folder << ": " << ec.message();
    return folder;
  }

 private:
  std::string path_;
};

}  // namespace

EnvChanges clearedAwsEnvironment() {
  EnvChanges changes;
  for (const char* name :
       {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_REGION",
        "AWS_DEFAULT_REGION", "AWS_PROFILE", "AWS_ENDPOINT_URL", "AWS_ENDPOINT_URL_S3",
        "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI", "AWS_CONTAINER_CREDENTIALS_FULL_URI",
        "AWS_CONTAINER_AUTHORIZATION_TOKEN", "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE",
        "AWS_EC2_METADATA_SERVICE_ENDPOINT"}) {
    changes[name] = std::nullopt;
  }
  changes["AWS_SHARED_CREDENTIALS_FILE"] = "/nonexistent/aws-credentials";
  changes["AWS_CONFIG_FILE"] = "/nonexistent/aws-config";
  changes["AWS_EC2_METADATA_DISABLED"] = "true";
  return changes;
}

EnvChanges standInStoreEnvironment(int port) {
  EnvChanges changes = clearedAwsEnvironment();
  changes["AWS_ENDPOINT_URL_S3"] = "http://127.0.0.1:" + std::to_string(port);
  changes["AWS_REGION"] = "us-east-1";
  changes["AWS_ACCESS_KEY_ID"] = "AKIAIOSFODNN7EXAMPLE";
  changes["AWS_SECRET_ACCESS_KEY"] = "secret";
  return changes;
}

EnvChanges isolatedEnvironment() {
  static const IsolationRoot root;
  EnvChanges changes = clearedAwsEnvironment();
  for (const char* name : {"ELEVENLABS_API_KEY", "ELEVENLABS_BASE_URL", "OPENAI_API_KEY",
                           "OPENAI_BASE_URL", "DUBCAST_DEFAULT_VOICE", "DUBCAST_S3_BUCKET"}) {
    changes[name] = std::nullopt;
  }
  changes["HOME"] = root.folderOfTheTest("home");
  changes["TMPDIR"] = root.folderOfTheTest("tmp");
  return changes;
}

}  // namespace kit::testing
