// A minimal client of the OpenAI-compatible services: what every request
// shares (the base, the key, one exchange as the retry policy reads it), and
// the transcription service: one multipart upload of an audio file to
// <base>/audio/transcriptions, the recognised text back.
#pragma once

#include <optional>
#include <string>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/base/net/http.h"
#include "internal/base/net/in_flight_limit.h"
#include "internal/base/net/retry.h"
#include "internal/base/platform/file.h"

namespace openai {

struct Client {
  std::string key;      // the bearer credential of every request
  std::string BaseURL;  // the service's base including /v1, without a trailing slash
};

// The default base; OPENAI_BASE_URL replaces it (any server that speaks
// the same endpoint, a self-hosted one included).
inline constexpr const char* kDefaultBaseURL = "https://api.openai.com/v1";

// A client with the given key and the base from OPENAI_BASE_URL.
Client NewClient(std::string key);

// One request to the service: the answer with status 200, or why there is
// none, as a failure the retry policy reads ("openai: <code> <reason>:
// <body>" for another status), without the key; it holds a place of
// inFlight (none: no limit) while it is out.
base::AttemptResult<base::HttpResponse> sendOnce(const base::HttpRequest& request,
                                                 const std::string& key,
                                                 base::InFlightLimit* inFlight);

// The name of a recognition model, such as "whisper-1".
struct AudioModel {
  std::string name;
};

struct AudioTranscriptionNewParams {
  base::File* File = nullptr;  // read to its end; the caller owns it
  AudioModel Model;
  std::string ResponseFormat;  // sent when not empty; "srt", "vtt" and "text" come back raw
  std::string Language;        // sent when not empty
};

struct Transcription {
  std::string Text;
};

// How one transcription is sent: the retry policy, the places the service
// has for requests at once (shared by the calls of a run), and the name of
// the request in retry notices.
struct TranscribeCalls {
  base::Retrying retrying = base::noRetries();
  base::InFlightLimit* inFlight = nullptr;  // none: no limit
  std::string subject = "transcription";
  // The longest one attempt may take, from connecting to the answer's last
  // byte; none: five minutes and a minute more per MB uploaded.
  std::optional<base::Duration> timeLimit;
};

// Uploads the audio and returns the text: the raw reply for the formats
// "srt", "vtt" and "text", else the "text" member of the JSON reply. Any
// status but 200 fails with "openai: <code> <reason>: <body>"; a raw reply
// whose Content-Type says HTML, JSON or XML (a portal's or proxy's page)
// with "openai: not a transcript: <type> - <body>", never sent again. A request
// that fails in passing (a transport failure, 408, 429, 500, 502, 503, 504)
// is sent again, whole, as calls say; the error is the last attempt's. The
// key never appears in an error.
base::Result<Transcription> Transcribe(const Client& client, const AudioTranscriptionNewParams& p,
                                       const TranscribeCalls& calls = {});

}  // namespace openai
