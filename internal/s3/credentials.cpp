#include "internal/s3/credentials.h"

#include <curl/curl.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "internal/base/core/text.h"
#include "internal/base/net/http.h"
#include "internal/base/platform/files.h"
#include "internal/s3/shared_config.h"

namespace s3 {
namespace {

// The metadata services answer at once or not at all (off their platform).
constexpr auto metadataTimeLimit = std::chrono::seconds(1);
constexpr auto containerTimeLimit = std::chrono::seconds(5);

bool isTrue(std::string value) {
  std::ranges::transform(value, value.begin(), [](unsigned char c) { return std::tolower(c); });
  return value == "true";
}

// {"AccessKeyId", "SecretAccessKey", "Token"} as both providers answer.
base::Result<Credentials> decodeCredentials(std::string_view body) {
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  auto text = [&](const char* key) -> std::string {
    if (!doc.is_object() || !doc.contains(key) || !doc[key].is_string()) return "";
    return doc[key].get<std::string>();
  };
  Credentials c{text("AccessKeyId"), text("SecretAccessKey"), text("Token")};
  if (c.accessKeyId.empty() || c.secretAccessKey.empty()) {
    return base::fail("the reply holds no AccessKeyId and SecretAccessKey");
  }
  return c;
}

base::Result<base::HttpResponse> expectOk(base::Result<base::HttpResponse> response) {
  if (!response) return response;
  if (response->status != 200) {
    return base::fail("status " + std::to_string(response->status) + " " + response->reason);
  }
  return response;
}

// A full container URI may only name a host that cannot be someone else's:
// HTTPS, loopback, or the container metadata addresses.
base::Result<void> checkContainerUri(const std::string& uri) {
  CURLU* url = curl_url();
  char* scheme = nullptr;
  char* host = nullptr;
  std::string schemeText, hostText;
  if (curl_url_set(url, CURLUPART_URL, uri.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    schemeText = scheme;
    hostText = host;
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(url);
  if (schemeText == "https") return {};
  const bool allowedHost = hostText.starts_with("127.") || hostText == "localhost" ||
                           hostText == "[::1]" || hostText == "169.254.170.2" ||
                           hostText == "169.254.170.23" || hostText == "[fd00:ec2::23]";
  if (schemeText == "http" && allowedHost) return {};
  return base::fail("AWS_CONTAINER_CREDENTIALS_FULL_URI " + base::quote(base::urlForDisplay(uri)) +
                    " is neither HTTPS nor a loopback or container metadata address");
}

base::Result<std::string> containerAuthorization() {
  if (const std::string file = envValue("AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE"); !file.empty()) {
    const std::string token = TRY(base::readBoundedFile(file, base::kMaxKeyFileSize));
    return std::string(base::trimSpace(token));
  }
  return envValue("AWS_CONTAINER_AUTHORIZATION_TOKEN");
}

}  // namespace

std::optional<Credentials> environmentCredentials() {
  Credentials c{envValue("AWS_ACCESS_KEY_ID"), envValue("AWS_SECRET_ACCESS_KEY"),
                envValue("AWS_SESSION_TOKEN")};
  if (c.accessKeyId.empty() || c.secretAccessKey.empty()) return std::nullopt;
  return c;
}

base::Result<std::optional<Credentials>> containerCredentials() {
  const std::string relative = envValue("AWS_CONTAINER_CREDENTIALS_RELATIVE_URI");
  const std::string full = envValue("AWS_CONTAINER_CREDENTIALS_FULL_URI");
  if (relative.empty() && full.empty()) return std::nullopt;
  const std::string uri = relative.empty() ? full : "http://169.254.170.2" + relative;
  if (relative.empty()) TRY_VOID(checkContainerUri(uri));

  base::HttpRequest request{.url = uri, .timeLimit = containerTimeLimit};
  const std::string token = TRY(containerAuthorization());
  if (!token.empty()) request.headers.push_back({"Authorization", token});
  const auto response = expectOk(base::sendHttpRequest(request));
  if (!response) return base::wrap("container credentials", response.error());
  auto decoded = decodeCredentials(response->body);
  if (!decoded) return base::wrap("container credentials", decoded.error());
  return *decoded;
}

base::Result<std::optional<Credentials>> instanceCredentials() {
  if (isTrue(envValue("AWS_EC2_METADATA_DISABLED"))) return std::nullopt;
  std::string base = envValue("AWS_EC2_METADATA_SERVICE_ENDPOINT");
  if (base.empty()) base = "http://169.254.169.254";
  while (base.ends_with('/')) base.pop_back();

  auto fail = [](const base::Error& e) { return base::wrap("instance metadata", e); };
  const auto tokenReply =
      base::sendHttpRequest({.method = "PUT",
                             .url = base + "/latest/api/token",
                             .headers = {{"X-aws-ec2-metadata-token-ttl-seconds", "21600"}},
                             .timeLimit = metadataTimeLimit});
  if (!tokenReply) return fail(tokenReply.error());
  std::vector<base::HttpHeader> headers;
  if (tokenReply->status == 200) {
    headers.push_back({"X-aws-ec2-metadata-token", std::string(base::trimSpace(tokenReply->body))});
  } else if (tokenReply->status != 403 && tokenReply->status != 404 && tokenReply->status != 405) {
    return fail(base::Error{"token: status " + std::to_string(tokenReply->status)});
  }

  const std::string rolesUrl = base + "/latest/meta-data/iam/security-credentials/";
  const auto roles = expectOk(
      base::sendHttpRequest({.url = rolesUrl, .headers = headers, .timeLimit = metadataTimeLimit}));
  if (!roles) return fail(roles.error());
  // One role per instance profile: the first line names it.
  const std::string role(
      base::trimSpace(std::string_view(roles->body).substr(0, roles->body.find('\n'))));
  if (role.empty()) return fail(base::Error{"no instance role"});
  const auto reply = expectOk(base::sendHttpRequest({.url = rolesUrl + uriEncode(role, false),
                                                     .headers = headers,
                                                     .timeLimit = metadataTimeLimit}));
  if (!reply) return fail(reply.error());
  auto decoded = decodeCredentials(reply->body);
  if (!decoded) return fail(decoded.error());
  return *decoded;
}

base::Result<Credentials> remoteCredentials() {
  if (auto container = TRY(containerCredentials())) return *container;
  const auto instance = instanceCredentials();
  if (instance && *instance) return **instance;
  std::string text =
      "no AWS credentials found in the environment, the shared files, a container endpoint "
      "or the instance metadata service";
  if (!instance) text += " (" + instance.error().message + ")";
  return base::fail(text);
}

}  // namespace s3
