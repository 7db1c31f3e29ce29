/*
 * Connects a test's answer function to the fake server and reads multipart uploads back into
 * parts. The server calls the function for a request and toAnswer gives the reply its wire form,
 * while uploadOf tells the fault mix which uploads are the same. parseMultipart stands apart from
 * the server: a test hands it a recorded body and the boundary.
 */
#include "tests/support/fake_transcription_service.h"

#include <algorithm>

#include "tests/support/openai_stand_in.h"

namespace kit::testing {
namespace {

Answer toAnswer(const Reply& reply) {
  Answer answer{reply.status, reply.body, {}};
  if (!reply.contentType.empty()) answer.headers.emplace_back("Content-Type", reply.contentType);
  return answer;
}

// The upload less its random multipart boundary: the same upload, the same
// fault.
std::optional<std::string> uploadOf(const Received& request) {
  std::string upload = request.body;
  const std::string type = request.header("Content-Type");
  // All that follows the first '=' is taken as the boundary: "multipart/form-data; boundary=abc"
  // gives "abc".
  const std::string boundary = type.substr(std::min(type.find('=') + 1, type.size()));
  // An empty boundary has to be ruled out: it would be found at 0 each time and erase nothing, so
  // the loop would never end.
  for (size_t at; !boundary.empty() && (at = upload.find(boundary)) != std::string::npos;) {
    upload.erase(at, boundary.size());
  }
  return upload;
}

// Besides the statuses, uploads meet a reset connection, an answer cut
// half-way and a stall.
std::vector<FaultKind> withConnectionFaults(std::vector<FaultKind> kinds) {
  kinds.insert(
      kinds.end(),
      {{"reset", FaultForm::Reset}, {"cut", FaultForm::HalfBody}, {"stall", FaultForm::Silence}});
  return kinds;
}

}  // namespace

FakeTranscriptionService::FakeTranscriptionService()
    : server_(FakeServer::Setup{
          .answer = [this](const Received& r, size_t index) { return toAnswer(answer(r, index)); },
          .faultAnswer = {},
          .faultKey = uploadOf,
          .faultKinds = withConnectionFaults(openAIStatusFaults()),
          .busy = openAIBusy(),
          .overTheLimit = openAIOverTheLimit(),
      }) {}

std::string FakeTranscriptionService::baseURL() const { return openAIBaseURL(port()); }

std::optional<std::vector<FormPart>> parseMultipart(const std::string& body,
                                                    const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  if (!body.starts_with(delimiter + "\r\n") || !body.ends_with("\r\n" + delimiter + "--\r\n")) {
    return std::nullopt;
  }
  std::vector<FormPart> parts;
  // The first part starts after the opening delimiter and its CRLF.
  size_t at = delimiter.size() + 2;
  // The closing line takes the delimiter and 6 more bytes: the CRLF before it, "--" and the last
  // CRLF. So end is where the last part's content stops.
  const size_t end = body.size() - delimiter.size() - 6;
  while (true) {
    // When no further delimiter line follows, find gives npos and min turns it into end, which
    // marks the last part.
    const size_t next = std::min(body.find("\r\n" + delimiter + "\r\n", at), end);
    const std::string part = body.substr(at, next - at);
    const size_t blank = part.find("\r\n\r\n");
    if (blank == std::string::npos) return std::nullopt;
    // The first CRLF of the blank line's four bytes ends the last header and stays with the
    // headers; the content starts after all four.
    parts.push_back({part.substr(0, blank + 2), part.substr(blank + 4)});
    if (next == end) return parts;
    at = next + delimiter.size() + 4;
  }
}

}  // namespace kit::testing
