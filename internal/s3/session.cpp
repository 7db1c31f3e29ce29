#include "internal/s3/session.h"

#include "internal/base/core/text.h"
#include "internal/base/net/http.h"
#include "internal/s3/credentials.h"
#include "internal/s3/shared_config.h"

namespace s3 {
base::Result<Session> newSession() {
  Session session;
  session.endpoint = envValue("AWS_ENDPOINT_URL_S3");
  if (session.endpoint.empty()) session.endpoint = envValue("AWS_ENDPOINT_URL");
  while (session.endpoint.ends_with('/')) session.endpoint.pop_back();
  if (!session.endpoint.empty()) {
    if (auto ok = base::checkHttpRequest({.url = session.endpoint}); !ok) {
      return base::wrap("invalid S3 endpoint", ok.error());
    }
  }

  const std::optional<Profile> profile = TRY(loadProfile());
  const std::string profileName = envValue("AWS_PROFILE");
  if (!profile && !profileName.empty() && profileName != "default") {
    return base::fail("AWS profile " + base::quote(profileName) +
                      " is in neither the shared credentials nor the config file");
  }

  session.region = envValue("AWS_REGION");
  if (session.region.empty()) session.region = envValue("AWS_DEFAULT_REGION");
  if (session.region.empty() && profile) session.region = profile->region;

  session.credentials = environmentCredentials();
  if (!session.credentials && profile && !profile->accessKeyId.empty() &&
      !profile->secretAccessKey.empty()) {
    session.credentials =
        Credentials{profile->accessKeyId, profile->secretAccessKey, profile->sessionToken};
  }
  return session;
}

}  // namespace s3
