#include "internal/s3/client.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "internal/base/net/http.h"
#include "internal/base/net/redact.h"
#include "internal/s3/credentials.h"
#include "internal/s3/digest.h"
#include "internal/s3/signing.h"

namespace s3 {
namespace {

constexpr const char* emptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The object a request is for, and the query that names the operation on it
// ("uploads", "partNumber" and "uploadId", ...).
struct Target {
  std::string bucket;
  std::string key;
  std::vector<std::pair<std::string, std::string>> query;
};

struct Address {
  std::string origin;  // scheme and authority: "https://bucket.s3.eu-west-1.amazonaws.com"
  std::string host;    // the authority as signed: "127.0.0.1:4568"
  std::string path;    // URI-encoded, as sent and signed
};

// Lower-case letters, digits and hyphens only: a name that is also a DNS
// label under the wildcard certificate. Others (dots) go path-style.
bool virtualHostable(const std::string& bucket) {
  if (bucket.empty() || bucket.front() == '-' || bucket.back() == '-') return false;
  for (const char c : bucket) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

Address objectAddress(const Session& session, const std::string& bucket, const std::string& key) {
  const std::string keyPath = fmt::format("/{}", uriEncode(key, true));
  if (!session.endpoint.empty()) {
    // Path-style under the custom endpoint, which may carry a path of its own.
    const size_t authorityStart = session.endpoint.find("://") + 3;
    const size_t pathStart =
        std::min(session.endpoint.find('/', authorityStart), session.endpoint.size());
    std::string host = session.endpoint.substr(authorityStart, pathStart - authorityStart);
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    return {session.endpoint.substr(0, pathStart), host,
            session.endpoint.substr(pathStart) + "/" + uriEncode(bucket, false) + keyPath};
  }
  const std::string regional = "s3." + session.region + ".amazonaws.com";
  if (virtualHostable(bucket)) {
    const std::string host = bucket + "." + regional;
    return {"https://" + host, host, keyPath};
  }
  return {"https://" + regional, regional, fmt::format("/{}{}", uriEncode(bucket, false), keyPath)};
}

std::string xmlElement(std::string_view body, std::string_view name) {
  const std::string open = fmt::format("<{}>", name);
  const size_t start = body.find(open);
  if (start == std::string_view::npos) return "";
  const size_t from = start + open.size();
  const size_t end = body.find("</" + std::string(name) + ">", from);
  return end == std::string_view::npos ? "" : std::string(body.substr(from, end - from));
}

// The service's error code and message; a HEAD reply has no body, so its
// code comes from the status ("NotFound" for 404, as the SDKs name it).
std::string serviceError(const base::HttpResponse& response) {
  std::string code = xmlElement(response.body, "Code");
  std::string message = xmlElement(response.body, "Message");
  if (code.empty()) {
    switch (response.status) {
      case 404:
        code = "NotFound";
        break;
      case 403:
        code = "Forbidden";
        break;
      case 400:
        code = "BadRequest";
        break;
      default:
        break;
    }
  }
  if (message.empty()) message = response.reason;
  if (message.empty()) message = "no reason given";
  if (code.empty()) return fmt::format("{} (status {})", message, response.status);
  return fmt::format("{}: {} (status {})", code, message, response.status);
}

// A minute for any exchange, and a second for every 64 KiB it moves.
base::Duration transferTimeLimit(std::uint64_t bytes) {
  constexpr std::uint64_t kBytesPerSecond = 64 << 10;
  return std::chrono::minutes(1) +
         std::chrono::seconds(static_cast<std::int64_t>(
             std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()) /
             kBytesPerSecond));
}

std::string objectName(const std::string& bucket, const std::string& key) {
  return "s3://" + bucket + "/" + key;
}

// One signed request's answer, any status, and how its errors are told:
// after the operation and the object, and showing neither the secret key nor
// the session token, which a store may echo.
struct Answer {
  base::HttpResponse response;
  std::string context;
  std::string secretAccessKey;
  std::string sessionToken;

  std::unexpected<base::Error> fail(const std::string& text) const {
    return base::fail(base::redactSecrets(context + ": " + text, {secretAccessKey, sessionToken}));
  }
};

// Signs and sends one request for the object (its body, if any, set by the
// caller). Only a failure to get an answer is an error.
base::AttemptResult<Answer> send(const std::string& operation, const Session& session,
                                 base::HttpRequest request, const Target& target,
                                 const std::string& payloadHash) {
  const std::string& bucket = target.bucket;
  const std::string& key = target.key;
  Answer answer{{}, operation + " " + objectName(bucket, key), {}, {}};
  if (session.region.empty()) {
    return base::finalFailure(base::Error{
        answer.context +
        ": no AWS region configured: set AWS_REGION or a region in the shared config file"});
  }
  auto found = session.credentials ? *session.credentials : remoteCredentials();
  if (!found) return base::finalFailure(base::wrap(answer.context, found.error()).error());
  const Credentials& credentials = *found;
  answer.secretAccessKey = credentials.secretAccessKey;
  answer.sessionToken = credentials.sessionToken;

  const Address address = objectAddress(session, bucket, key);
  const std::string date = amzDate(std::chrono::system_clock::now());
  const std::string query = canonicalQueryString(target.query);
  RequestToSign toSign{
      request.method,
      address.path,
      query,
      {{"Host", address.host}, {"x-amz-content-sha256", payloadHash}, {"x-amz-date", date}},
      payloadHash};
  if (!credentials.sessionToken.empty()) {
    toSign.headers.push_back({"x-amz-security-token", credentials.sessionToken});
  }
  request.url = address.origin + address.path + (query.empty() ? "" : "?" + query);
  request.headers = toSign.headers;
  request.headers.push_back(
      {"Authorization", authorizationHeader(credentials, date, session.region, toSign)});
  auto response = base::exchangeHttpRequest(request);
  if (!response) {
    return base::transportFailure(answer.fail(response.error().error.message).error(),
                                  response.error());
  }
  answer.response = std::move(*response);
  return answer;
}

// send under the retry policy: a transport failure or a passing error status
// of the store (500, 503 SlowDown, ...) sends the request again, after
// rewind has put its file back where the first attempt began.
base::Result<Answer> sendRetrying(const std::string& operation, const Session& session,
                                  const base::HttpRequest& request, const Target& target,
                                  const std::string& payloadHash, const base::Retrying& retrying,
                                  const std::function<base::Result<void>()>& rewind = {}) {
  bool first = true;
  return base::withRetries<Answer>(retrying, "S3", [&]() -> base::AttemptResult<Answer> {
    if (!first && rewind) {
      if (auto rewound = rewind(); !rewound) return base::finalFailure(rewound.error());
    }
    first = false;
    Answer answer = TRY(send(operation, session, request, target, payloadHash));
    if (base::isRetryableStatus(answer.response.status)) {
      return base::statusFailure(answer.fail(serviceError(answer.response)).error(),
                                 answer.response);
    }
    return answer;
  });
}

// sendRetrying, with any status but 2xx an error.
base::Result<base::HttpResponse> exchange(const std::string& operation, const Session& session,
                                          const base::HttpRequest& request, const Target& target,
                                          const std::string& payloadHash,
                                          const base::Retrying& retrying,
                                          const std::function<base::Result<void>()>& rewind = {}) {
  Answer answer =
      TRY(sendRetrying(operation, session, request, target, payloadHash, retrying, rewind));
  if (answer.response.status / 100 != 2) return answer.fail(serviceError(answer.response));
  return std::move(answer.response);
}

}  // namespace

base::Result<std::optional<ObjectInfo>> headObject(const Session& session,
                                                   const std::string& bucket,
                                                   const std::string& key,
                                                   const base::Retrying& retrying) {
  const Answer answer =
      TRY(sendRetrying("head", session, {.method = "HEAD", .timeLimit = transferTimeLimit(0)},
                       {bucket, key, {}}, emptyPayloadHash, retrying));
  const base::HttpResponse& response = answer.response;
  if (response.status == 404) return std::nullopt;
  if (response.status / 100 != 2) return answer.fail(serviceError(response));
  ObjectInfo info;
  if (auto length = base::findHeader(response, "Content-Length")) {
    info.size = std::strtoull(std::string(*length).c_str(), nullptr, 10);
  }
  if (auto etag = base::findHeader(response, "ETag")) info.etag = *etag;
  return info;
}

base::Result<void> getObject(const Session& session, const std::string& bucket,
                             const std::string& key, base::File& file, std::uint64_t maxSize,
                             const base::Retrying& retrying) {
  const auto start = file.position();
  if (!start) return base::wrap("get " + objectName(bucket, key), start.error());
  const auto rewind = [&]() -> base::Result<void> {
    TRY_VOID(file.truncate(*start));
    return file.seek(*start);
  };
  TRY_VOID(exchange("get", session,
                    {.method = "GET",
                     .responseFile = &file,
                     .maxBodySize = maxSize,
                     .timeLimit = transferTimeLimit(maxSize)},
                    {bucket, key, {}}, emptyPayloadHash, retrying, rewind));
  return {};
}

base::Result<void> putObject(const Session& session, const std::string& bucket,
                             const std::string& key, base::File& file,
                             const base::Retrying& retrying) {
  const std::string object = "put " + objectName(bucket, key);
  const auto size = file.size();
  if (!size) return base::wrap(object, size.error());
  if (auto r = file.seek(0); !r) return base::wrap(object, r.error());
  const auto payloadHash = sha256HexOfFile(file, "upload body");
  if (!payloadHash) return base::wrap(object, payloadHash.error());
  if (auto r = file.seek(0); !r) return base::wrap(object, r.error());
  // The body is sent again whole, from the file's start.
  TRY_VOID(exchange("put", session,
                    {.method = "PUT",
                     .bodyFile = &file,
                     .bodyLength = *size,
                     .timeLimit = transferTimeLimit(*size)},
                    {bucket, key, {}}, *payloadHash, retrying, [&] { return file.seek(0); }));
  return {};
}

base::Result<std::string> createMultipartUpload(const Session& session, const std::string& bucket,
                                                const std::string& key,
                                                const base::Retrying& retrying) {
  const base::HttpResponse response =
      TRY(exchange("start upload", session, {.method = "POST", .timeLimit = transferTimeLimit(0)},
                   {bucket, key, {{"uploads", ""}}}, emptyPayloadHash, retrying));
  std::string uploadId = xmlElement(response.body, "UploadId");
  if (uploadId.empty()) {
    return base::fail("start upload " + objectName(bucket, key) + ": the answer has no UploadId");
  }
  return uploadId;
}

base::Result<UploadedPart> uploadPart(const Session& session, const std::string& bucket,
                                      const std::string& key, const std::string& uploadId,
                                      int number, std::string_view bytes,
                                      const base::Retrying& retrying) {
  const base::HttpResponse response = TRY(exchange(
      fmt::format("put part {} of", number), session,
      {.method = "PUT", .body = std::string(bytes), .timeLimit = transferTimeLimit(bytes.size())},
      {bucket, key, {{"partNumber", std::to_string(number)}, {"uploadId", uploadId}}},
      sha256Hex(bytes), retrying));
  const auto etag = base::findHeader(response, "ETag");
  if (!etag || etag->empty()) {
    return base::fail(
        fmt::format("put part {} of {}: the answer has no ETag", number, objectName(bucket, key)));
  }
  return UploadedPart{number, std::string(*etag)};
}

base::Result<void> completeMultipartUpload(const Session& session, const std::string& bucket,
                                           const std::string& key, const std::string& uploadId,
                                           const std::vector<UploadedPart>& parts,
                                           const base::Retrying& retrying) {
  std::string body = "<CompleteMultipartUpload>";
  for (const UploadedPart& part : parts) {
    body += fmt::format("<Part><PartNumber>{}</PartNumber><ETag>{}</ETag></Part>", part.number,
                        part.etag);
  }
  body += "</CompleteMultipartUpload>";
  const std::string hash = sha256Hex(body);
  const base::HttpResponse response =
      TRY(exchange("complete upload", session,
                   {.method = "POST", .body = std::move(body), .timeLimit = transferTimeLimit(0)},
                   {bucket, key, {{"uploadId", uploadId}}}, hash, retrying));
  // The store may fail the join after its 200 has gone out: the error is
  // then the body.
  if (const std::string code = xmlElement(response.body, "Code"); !code.empty()) {
    return base::fail(fmt::format("complete upload {}: {}: {}", objectName(bucket, key), code,
                                  xmlElement(response.body, "Message")));
  }
  return {};
}

base::Result<void> abortMultipartUpload(const Session& session, const std::string& bucket,
                                        const std::string& key, const std::string& uploadId,
                                        const base::Retrying& retrying) {
  TRY_VOID(exchange("abort upload", session,
                    {.method = "DELETE", .timeLimit = transferTimeLimit(0)},
                    {bucket, key, {{"uploadId", uploadId}}}, emptyPayloadHash, retrying));
  return {};
}

}  // namespace s3
