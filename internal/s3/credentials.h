// Where S3 requests get their keys, in the order of the official SDKs'
// default chain: environment, shared files, container endpoint, instance
// metadata (IMDSv2). Secrets never appear in an error text.
#pragma once

#include <optional>

#include "internal/base/core/error.h"
#include "internal/s3/signing.h"

namespace s3 {

// AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY (both set and not empty), with
// AWS_SESSION_TOKEN when set.
std::optional<Credentials> environmentCredentials();

// The container provider: GET http://169.254.170.2 +
// AWS_CONTAINER_CREDENTIALS_RELATIVE_URI, else AWS_CONTAINER_CREDENTIALS_FULL_URI,
// which must be HTTPS or a loopback or container-metadata host. The
// Authorization header comes from AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE or
// AWS_CONTAINER_AUTHORIZATION_TOKEN. nullopt when neither URI is set.
base::Result<std::optional<Credentials>> containerCredentials();

// The instance role from the metadata service at
// AWS_EC2_METADATA_SERVICE_ENDPOINT (default http://169.254.169.254): a
// session token first (IMDSv2), the token-less form when the service
// refuses tokens with 403, 404 or 405. nullopt when AWS_EC2_METADATA_DISABLED
// is true.
base::Result<std::optional<Credentials>> instanceCredentials();

// The whole chain after the static sources (environment, profile), which the
// session has read already.
base::Result<Credentials> remoteCredentials();

}  // namespace s3
