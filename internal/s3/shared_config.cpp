#include "internal/s3/shared_config.h"

#include <cerrno>
#include <cstdlib>

#include "internal/base/core/text.h"
#include "internal/base/platform/environment.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"

namespace s3 {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const std::string value = envValue(name);
  return value.empty() ? fallback : value;
}

std::string homeFile(const char* relative) { return base::homeFolder() + relative; }

// A missing file reads as empty; any other failure is an error.
base::Result<IniFile> readIni(const std::string& path) {
  if (!base::pathExists(path)) return IniFile{};
  auto text = base::readBoundedFile(path, base::kMaxSettingsFileSize);
  if (!text) return base::wrap("failed to read shared AWS file", text.error());
  return parseIni(*text);
}

}  // namespace

std::string envValue(const char* name) { return base::environmentValue(name); }

IniFile parseIni(std::string_view text) {
  IniFile file;
  std::map<std::string, std::string>* section = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string_view line = base::trimBlanks(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      section = close == std::string_view::npos
                    ? nullptr
                    : &file[std::string(base::trimBlanks(line.substr(1, close - 1)))];
      continue;
    }
    if (!section || raw.front() == ' ' || raw.front() == '\t') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    (*section)[std::string(base::trimBlanks(line.substr(0, eq)))] =
        base::trimBlanks(line.substr(eq + 1));
  }
  return file;
}

base::Result<std::optional<Profile>> loadProfile() {
  const std::string name = envOr("AWS_PROFILE", "default");
  const IniFile credentials =
      TRY(readIni(envOr("AWS_SHARED_CREDENTIALS_FILE", homeFile("/.aws/credentials"))));
  const IniFile config = TRY(readIni(envOr("AWS_CONFIG_FILE", homeFile("/.aws/config"))));

  const std::map<std::string, std::string>* fromCredentials = nullptr;
  const std::map<std::string, std::string>* fromConfig = nullptr;
  if (auto it = credentials.find(name); it != credentials.end()) fromCredentials = &it->second;
  if (auto it = config.find("profile " + name); it != config.end()) {
    fromConfig = &it->second;
  } else if (auto def = config.find(name); name == "default" && def != config.end()) {
    fromConfig = &def->second;
  }
  if (!fromCredentials && !fromConfig) return std::nullopt;

  auto value = [&](const std::string& key) -> std::string {
    for (const auto* section : {fromCredentials, fromConfig}) {
      if (!section) continue;
      if (auto it = section->find(key); it != section->end()) return it->second;
    }
    return "";
  };
  return Profile{value("aws_access_key_id"), value("aws_secret_access_key"),
                 value("aws_session_token"),
                 fromConfig && fromConfig->contains("region") ? fromConfig->at("region") : ""};
}

}  // namespace s3
