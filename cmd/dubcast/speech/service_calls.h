// How a run reaches its services: the retry policy with whoever hears of
// each retry, and the places the speech service has for requests at once
// (shared by every clip being made).
#pragma once

#include "internal/base/net/in_flight_limit.h"
#include "internal/base/net/retry.h"

namespace dubcast {

struct ServiceCalls {
  base::Retrying retrying = base::noRetries();
  base::InFlightLimit* speech = nullptr;  // none: no limit
};

}  // namespace dubcast
