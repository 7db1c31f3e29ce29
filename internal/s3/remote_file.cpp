#include "internal/s3/remote_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>
#include <utility>

#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/private_dir.h"
#include "internal/s3/client.h"

namespace s3 {
namespace {

constexpr std::string_view kScheme = "s3://";

// A multipart upload under the retry policy, aborted when a part or the
// join fails; an abort that fails too is told after the failure.
base::Result<void> storeInParts(const Session& session, base::File& file, std::uint64_t size,
                                const ObjectUrl& url, const base::Retrying& retrying,
                                std::uint64_t partSize) {
  // Outside the lambda below, since a failure here leaves no upload to abort.
  const std::string uploadId = TRY(createMultipartUpload(session, url.bucket, url.key, retrying));
  // Called on the spot: TRY returns from the lambda only, so every failure in it reaches the abort
  // below.
  const auto uploaded = [&]() -> base::Result<void> {
    std::vector<UploadedPart> parts;
    std::string buffer(static_cast<size_t>(std::min(partSize, size)), '\0');
    // 3000 bytes in parts of 1000 give offsets 0, 1000 and 2000; the last part may be shorter.
    // partSize must not be 0, or offset would never move.
    for (std::uint64_t offset = 0; offset < size; offset += partSize) {
      const auto length = static_cast<size_t>(std::min(partSize, size - offset));
      const size_t got = TRY(file.readAt(buffer.data(), length, offset));
      // The file shrank after its size was taken. Going on would store an object shorter than
      // announced.
      if (got != length) {
        return base::fail(
            fmt::format("read {}: the file ended at {} bytes", file.path, offset + got));
      }
      // Part numbers begin at 1, and parts keeps their order for the join.
      parts.push_back(
          TRY(uploadPart(session, url.bucket, url.key, uploadId, static_cast<int>(parts.size()) + 1,
                         std::string_view(buffer).substr(0, length), retrying)));
    }
    return completeMultipartUpload(session, url.bucket, url.key, uploadId, parts, retrying);
  }();
  if (uploaded) return {};
  // The upload's own error stays in front; a failed abort only adds to it.
  if (auto aborted = abortMultipartUpload(session, url.bucket, url.key, uploadId, retrying);
      !aborted) {
    return base::fail(
        uploaded.error().message +
        " (its parts stay until the bucket's rules remove them: " + aborted.error().message + ")");
  }
  return uploaded;
}

}  // namespace

bool isObjectUrl(std::string_view path) { return path.starts_with(kScheme); }

base::Result<ObjectUrl> parseObjectUrl(std::string_view url) {
  const auto invalid = [&](std::string_view why) {
    return base::fail(fmt::format("invalid S3 URL {}: {}", base::quote(url), why));
  };
  if (!isObjectUrl(url)) return invalid("it does not begin with s3://");
  const std::string_view rest = url.substr(kScheme.size());
  const size_t slash = rest.find('/');
  ObjectUrl object{std::string(rest.substr(0, slash)), ""};
  if (object.bucket.empty()) return invalid("no bucket (use s3://bucket/key)");
  if (slash == std::string_view::npos || slash + 1 == rest.size()) {
    return invalid("no key after the bucket (use s3://bucket/key)");
  }
  // Taken as written, with nothing decoded: "a b+c.mp4" stays the same.
  object.key = std::string(rest.substr(slash + 1));
  if (object.key.ends_with('/')) return invalid("the key names a folder, not a file");
  return object;
}

base::Result<ObjectInfo> fetchObject(const Session& session, const ObjectUrl& url,
                                     const std::string& path, const base::Retrying& retrying) {
  // An empty optional means that the object does not exist; a request that failed returns through
  // TRY.
  const std::optional<ObjectInfo> info = TRY(headObject(session, url.bucket, url.key, retrying));
  if (!info) return base::fail(url.text() + ": no such object");
  auto file = base::createPendingFile(path, 0600);
  if (!file) return base::wrap("fetch " + url.text(), file.error());
  TRY_VOID(getObject(session, url.bucket, url.key, file->file, info->size, retrying));
  // Measured on the file itself and before commit(), so a short transfer never gets that far.
  const std::uint64_t written = TRY(file->file.size());
  if (written != info->size) {
    return base::fail(fmt::format("fetch {}: {} bytes arrived of the {} announced", url.text(),
                                  written, info->size));
  }
  TRY_VOID(file->commit());
  return *info;
}

base::Result<void> storeObject(const Session& session, const std::string& path,
                               const ObjectUrl& url, const base::Retrying& retrying,
                               std::uint64_t partSize) {
  auto file = base::openFile(path, base::OpenMode::Read);
  if (!file) return base::wrap("store " + url.text(), file.error());
  const std::uint64_t size = TRY(file->size());
  // A file of exactly partSize still goes in one PUT, and so does an empty one, for which the loop
  // over parts would send nothing.
  if (size <= partSize) return putObject(session, url.bucket, url.key, *file, retrying);
  return storeInParts(session, *file, size, url, retrying, partSize);
}

RemoteFiles::RemoteFiles(std::string parent, base::Retrying retrying)
    : parent_(std::move(parent)), retrying_(std::move(retrying)) {}

RemoteFiles::~RemoteFiles() {
  // Files before the folders that hold them: the reverse of their making.
  for (const std::string& path : made_ | std::views::reverse) {
    // made_ does not tell folders from files, so each path is tried as a folder first, then as a
    // file.
    if (!base::removeEmptyFolder(path)) (void)base::removeFile(path);
  }
  if (!folder_.empty()) base::removeEmptyFolder(folder_);
}

// The pointer is to the member and stays good as long as this object. A failure is not kept, so
// the next call tries again.
base::Result<const Session*> RemoteFiles::session() {
  if (!session_) {
    auto made = newSession();
    if (!made) return base::wrap("failed to create AWS session", made.error());
    session_ = std::move(*made);
  }
  return &*session_;
}

base::Result<std::string> RemoteFiles::localPath(const ObjectUrl& url) {
  // Held to the end of the function, so that it spans both the making of each name and its entry
  // in removals_.
  const base::NameBeingMade making;
  if (folder_.empty()) {
    TRY_VOID(base::makeDirs(parent_));
    folder_ = TRY(base::makeUniqueFolder(base::joinPath(parent_, "remote-")));
    removals_.emplace_back(folder_);
  }
  // A folder of its own per file, so that two keys with one last element
  // keep their names, which tell a file's format.
  const std::string folder = base::joinPath(folder_, std::to_string(++files_));
  TRY_VOID(base::createPrivateDir(folder));
  made_.push_back(folder);
  removals_.emplace_back(folder);
  std::string path = base::joinPath(folder, base::baseName(url.key));
  // Noted before the file exists, so that a fetch that breaks off is cleaned up too.
  made_.push_back(path);
  removals_.emplace_back(path);
  return path;
}

base::Result<void> RemoteFiles::fetch(std::string& path) {
  if (!isObjectUrl(path)) return {};
  const ObjectUrl url = TRY(parseObjectUrl(path));
  const Session* s = TRY(session());
  std::string local = TRY(localPath(url));
  const ObjectInfo info = TRY(fetchObject(*s, url, local, retrying_));
  // With the tag and size in it, the origin changes when the object behind the same URL does.
  fetched_.push_back({local, fmt::format("{}\n{}\n{}", url.text(), info.etag, info.size)});
  // Last, so that a failed fetch leaves the caller's URL in place.
  path = std::move(local);
  return {};
}

std::string RemoteFiles::originOf(const std::string& localPath) const {
  for (const auto& [copy, origin] : fetched_) {
    if (copy == localPath) return origin;
  }
  return "";
}

base::Result<void> RemoteFiles::stage(std::string& path) {
  if (!isObjectUrl(path)) return {};
  ObjectUrl url = TRY(parseObjectUrl(path));
  // Makes a missing session fail before the run does its work, and lets store() use session_
  // without a check.
  TRY_VOID(session());
  path = TRY(localPath(url));
  staged_.push_back({std::move(url), path});
  return {};
}

// Stops at the first failure; outputs stored before it stay in the bucket. staged_ is not emptied,
// so another call uploads everything again.
base::Result<void> RemoteFiles::store() {
  for (const Staged& output : staged_) {
    TRY_VOID(storeObject(*session_, output.path, output.url, retrying_));
  }
  return {};
}

}  // namespace s3
