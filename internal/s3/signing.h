// AWS Signature Version 4 for S3, header form, single-chunk payload: the
// canonical request, the string to sign, the derived key and the
// Authorization header value.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/base/net/http.h"

namespace s3 {

struct Credentials {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string sessionToken;  // temporary credentials only; sent as x-amz-security-token
};

struct RequestToSign {
  std::string method;
  std::string canonicalUri;    // the path exactly as sent, already URI-encoded, not normalised
  std::string canonicalQuery;  // from canonicalQueryString
  std::vector<base::HttpHeader> headers;  // every signed header: host, x-amz-*, range, ...
  std::string payloadHash;                // the x-amz-content-sha256 value
};

// SigV4's UriEncode: every byte but A-Z a-z 0-9 - . _ ~ as %XX (upper-case
// hex); '/' kept as it is when keepSlash (object key paths).
std::string uriEncode(std::string_view text, bool keepSlash);

// Names and values encoded, sorted by name, "name=value" joined with '&'.
std::string canonicalQueryString(std::vector<std::pair<std::string, std::string>> params);

// "20130524T000000Z": ISO 8601 basic form in UTC.
std::string amzDate(std::chrono::system_clock::time_point when);

std::string canonicalRequest(const RequestToSign& request);

// The lower-case header names, sorted, joined with ';'.
std::string signedHeaderNames(const RequestToSign& request);

std::string stringToSign(std::string_view amzDateText, std::string_view region,
                         std::string_view canonicalRequestText);

// kSigning: the HMAC chain over the date, the region, "s3" and "aws4_request" (raw bytes).
std::string signingKey(std::string_view secretAccessKey, std::string_view date,
                       std::string_view region);

// AWS4-HMAC-SHA256 Credential=<id>/<scope>,SignedHeaders=<names>,Signature=<hex>
std::string authorizationHeader(const Credentials& credentials, std::string_view amzDateText,
                                std::string_view region, const RequestToSign& request);

}  // namespace s3
