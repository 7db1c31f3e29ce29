// The folder of one run's scratch files (the dub handed to ffmpeg, the
// decoded background): private to the user, inside the clip folder, made
// anew for each run so that runs at once never share a name, and removed
// with its files when the run ends or is interrupted.
#pragma once

#include <string>

#include "internal/base/core/error.h"
#include "internal/base/platform/interrupted_removal.h"

namespace dubcast {

class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&& other) noexcept;
  ~ScratchFolder();  // removes the folder, once its files have gone

  const std::string& path() const { return path_; }

  // "<parent>/run-XXXXXX". Error: "failed to create a scratch folder: ...".
  static base::Result<ScratchFolder> create(const std::string& parent);

 private:
  void remove();

  std::string path_;
  base::RemovedOnInterrupt removal_;
};

}  // namespace dubcast
