#include "cmd/transcribe/temp_folder.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "internal/base/paths.h"
#include "internal/base/private_dir.h"

namespace transcribe {
namespace {

std::string defaultTempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return base::joinPath(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", "transcribe");
}

// Empty when the input cannot be looked at.
std::string inputFolderName(const std::string& input) {
  char fullPath[PATH_MAX];
  struct stat st {};
  if (::realpath(input.c_str(), fullPath) == nullptr || ::stat(fullPath, &st) != 0) return "";
  const std::string identity =
      fmt::format("{}\n{}\n{}.{:09}", fullPath, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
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
