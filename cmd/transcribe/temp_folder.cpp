#include "cmd/transcribe/temp_folder.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include "internal/base/file.h"
#include "internal/base/folders.h"
#include "internal/base/paths.h"
#include "internal/base/private_dir.h"

namespace transcribe {
namespace {

std::string defaultTempRoot() { return base::joinPath(base::tempFolder(), "transcribe"); }

// Empty when the input cannot be looked at.
std::string inputFolderName(const std::string& input) {
  const auto file = base::resolveFile(input);
  if (!file) return "";
  const std::string identity =
      fmt::format("{}\n{}\n{}.{:09}", file->path, file->stamp.size, file->stamp.modifiedSeconds,
                  file->stamp.modifiedNanoseconds);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(identity.data(), identity.size(), digest, &size, EVP_sha256(), nullptr);
  std::string name;
  for (unsigned int i = 0; i < 16; i++) name += fmt::format("{:02x}", digest[i]);
  return name;
}

}  // namespace

base::Result<std::string> makeDefaultTempDir(const std::string& input) {
  const std::string root = defaultTempRoot();
  TRY_VOID(base::makePrivateDir(root));
  const std::string name = inputFolderName(input);
  if (name.empty()) return root;
  const std::string dir = base::joinPath(root, name);
  TRY_VOID(base::makePrivateDir(dir));
  return dir;
}

}  // namespace transcribe
