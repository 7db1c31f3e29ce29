// A run: the subtitles read, their spoken text translated by the chosen
// engine, the length budgets checked and the output written whole.
#pragma once

#include <ostream>

#include "cmd/cuetranslate/options.h"
#include "internal/base/core/error.h"

namespace cuetranslate {

// The installed Apertium pairs, one per line on out.
base::Result<void> listPairs(std::ostream& out);

// progress, when set, is the terminal that shows a progress bar.
base::Result<void> run(const Options& o, std::ostream& out, std::ostream& err,
                       std::ostream* progress);

// The default cache folder of the service's translations.
std::string defaultCacheFolder();

}  // namespace cuetranslate
