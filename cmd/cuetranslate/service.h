// The service engine: passages sent in batches to a chat-completions
// service, each batch with the passages around it as context, the answer
// asked for and read as JSON with one translation per passage identifier.
// Translations are kept in a cache folder under a key of everything that
// shapes them, so that a run asks only for what no earlier run was given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cmd/cuetranslate/spoken_text.h"
#include "internal/base/core/error.h"
#include "internal/base/net/retry.h"
#include "internal/openai/client.h"

namespace cuetranslate {

struct ServiceSettings {
  std::string model;
  std::string from, to;
  size_t batch = 20;  // passages per request at most
  int jobs = 4;       // requests at once at most
  base::Retrying retrying;
  std::string cacheFolder;
};

// The passages each request asks for, by index: runs of consecutive
// passages that the cache does not hold, cut at the batch size.
struct ServicePlan {
  std::vector<std::string> keys;  // each passage's cache key; empty without text
  std::vector<std::vector<size_t>> batches;
  size_t cached = 0;
};

// Takes what the cache holds into the passages' translations and plans
// the requests for the rest; budgets are the passages' characters.
base::Result<ServicePlan> planRequests(std::vector<Passage>& passages,
                                       const std::vector<size_t>& budgets,
                                       const ServiceSettings& settings);

// Sends the planned requests, up to jobs at once, and keeps each answer's
// translations in the cache; done is told how many passages are translated
// after each batch.
base::Result<void> translateWithService(const openai::Client& client,
                                        std::vector<Passage>& passages,
                                        const std::vector<size_t>& budgets, const ServicePlan& plan,
                                        const ServiceSettings& settings,
                                        const std::function<void(size_t)>& done);

}  // namespace cuetranslate
