// Environment variables set or removed for one test and restored after it.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace s3::testing {

class ScopedEnv {
 public:
  using Changes = std::map<std::string, std::optional<std::string>>;

  explicit ScopedEnv(const Changes& changes) {
    for (const auto& [name, value] : changes) set(name, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }

  // A value sets the variable, nullopt removes it.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  Changes saved_;
};

// Every variable that steers the S3 session, cleared, so that a test sees
// only what it sets (and never the machine's own keys or metadata service).
inline ScopedEnv::Changes clearedAwsEnvironment() {
  ScopedEnv::Changes changes;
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

}  // namespace s3::testing
