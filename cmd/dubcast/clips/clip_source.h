#pragma once

namespace dubcast {

// Where a clip came from.
enum class ClipSource { LocalCache, S3, Synthesised };

}  // namespace dubcast
