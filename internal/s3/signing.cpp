#include "internal/s3/signing.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "internal/base/core/text.h"
#include "internal/s3/digest.h"

namespace s3 {
namespace {

struct CanonicalHeader {
  std::string name;
  std::string value;
};

// Lower-case names, values trimmed with inner runs of blanks collapsed, sorted by name.
std::vector<CanonicalHeader> canonicalHeaders(const RequestToSign& request) {
  std::vector<CanonicalHeader> out;
  for (const base::HttpHeader& h : request.headers) {
    CanonicalHeader c;
    for (const char ch : h.name)
      c.name += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
    bool blank = false;
    for (const char ch : h.value) {
      if (ch == ' ' || ch == '\t') {
        blank = !c.value.empty();
        continue;
      }
      if (blank) c.value += ' ';
      blank = false;
      c.value += ch;
    }
    out.push_back(std::move(c));
  }
  std::ranges::stable_sort(out, {}, &CanonicalHeader::name);
  return out;
}

std::string scope(std::string_view amzDateText, std::string_view region) {
  return fmt::format("{}/{}/s3/aws4_request", amzDateText.substr(0, 8), region);
}

}  // namespace

std::string uriEncode(std::string_view text, bool keepSlash) {
  return base::percentEncode(text, keepSlash ? "-._~/" : "-._~");
}

std::string canonicalQueryString(std::vector<std::pair<std::string, std::string>> params) {
  for (auto& [name, value] : params) {
    name = uriEncode(name, false);
    value = uriEncode(value, false);
  }
  std::ranges::sort(params);
  std::string out;
  for (const auto& [name, value] : params) {
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

std::string amzDate(std::chrono::system_clock::time_point when) {
  return fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::chrono::system_clock::to_time_t(when)));
}

std::string signedHeaderNames(const RequestToSign& request) {
  std::string out;
  for (const CanonicalHeader& h : canonicalHeaders(request)) {
    if (!out.empty()) out += ';';
    out += h.name;
  }
  return out;
}

std::string canonicalRequest(const RequestToSign& request) {
  std::string headerBlock;
  for (const CanonicalHeader& h : canonicalHeaders(request)) {
    headerBlock += h.name + ":" + h.value + "\n";
  }
  return fmt::format("{}\n{}\n{}\n{}\n{}\n{}", request.method, request.canonicalUri,
                     request.canonicalQuery, headerBlock, signedHeaderNames(request),
                     request.payloadHash);
}

std::string stringToSign(std::string_view amzDateText, std::string_view region,
                         std::string_view canonicalRequestText) {
  return fmt::format("AWS4-HMAC-SHA256\n{}\n{}\n{}", amzDateText, scope(amzDateText, region),
                     sha256Hex(canonicalRequestText));
}

std::string signingKey(std::string_view secretAccessKey, std::string_view date,
                       std::string_view region) {
  const std::string dateKey = hmacSha256("AWS4" + std::string(secretAccessKey), date);
  const std::string regionKey = hmacSha256(dateKey, region);
  const std::string serviceKey = hmacSha256(regionKey, "s3");
  return hmacSha256(serviceKey, "aws4_request");
}

std::string authorizationHeader(const Credentials& credentials, std::string_view amzDateText,
                                std::string_view region, const RequestToSign& request) {
  const std::string key = signingKey(credentials.secretAccessKey, amzDateText.substr(0, 8), region);
  const std::string toSign = stringToSign(amzDateText, region, canonicalRequest(request));
  return fmt::format("AWS4-HMAC-SHA256 Credential={}/{},SignedHeaders={},Signature={}",
                     credentials.accessKeyId, scope(amzDateText, region),
                     signedHeaderNames(request), hexText(hmacSha256(key, toSign)));
}

}  // namespace s3
