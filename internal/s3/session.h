// An S3 session: the endpoint, region and credentials that requests use,
// found where the official SDKs look by default.
#pragma once

#include <optional>
#include <string>

#include "internal/base/core/error.h"
#include "internal/s3/signing.h"

namespace s3 {

struct Session {
  // A custom endpoint from AWS_ENDPOINT_URL_S3, else AWS_ENDPOINT_URL
  // (addressed path-style), without a trailing slash; empty for AWS itself.
  std::string endpoint;
  // AWS_REGION, else AWS_DEFAULT_REGION, else the profile's region; may be empty.
  std::string region;
  // From the environment or the profile; else found on first use from the
  // container endpoint or the instance metadata (see remoteCredentials).
  std::optional<Credentials> credentials;
};

// Reads the environment and the shared files. Fails on an unreadable shared
// file, an AWS_PROFILE that neither file has, or an endpoint that is not an
// http(s) URL. A missing region or missing credentials fail the requests.
base::Result<Session> newSession();

}  // namespace s3
