// The shared credentials and config files (INI) and the profile they give.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace s3 {

// An environment variable's value; empty when unset.
std::string envValue(const char* name);

// Section name -> key -> value. Indented lines (a nested block such as a
// services entry's "s3 =" settings) are left out: nothing here reads them.
using IniFile = std::map<std::string, std::map<std::string, std::string>>;

IniFile parseIni(std::string_view text);

struct Profile {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string sessionToken;
  std::string region;
};

// The profile AWS_PROFILE names (default "default") from
// AWS_SHARED_CREDENTIALS_FILE (default ~/.aws/credentials, sections "[name]")
// and AWS_CONFIG_FILE (default ~/.aws/config, sections "[profile name]" or
// "[default]"); a key in the credentials file wins. Missing files are empty;
// nullopt when neither file has the profile. Fails on an unreadable file.
base::Result<std::optional<Profile>> loadProfile();

}  // namespace s3
