// Files that a run reads from or writes to a bucket, named s3://bucket/key
// wherever a program takes a path: each input fetched once into a private
// folder before the run, each output written there and stored when the run
// has finished it. Local paths pass through untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/net/retry.h"
#include "internal/base/platform/interrupted_removal.h"
#include "internal/s3/client.h"
#include "internal/s3/session.h"

namespace s3 {

struct ObjectUrl {
  std::string bucket;
  std::string key;

  std::string text() const { return "s3://" + bucket + "/" + key; }
};

// Whether path names an object rather than a local file.
bool isObjectUrl(std::string_view path);

// "s3://bucket/key/with/slashes". Errors name the URL: no bucket, no key.
base::Result<ObjectUrl> parseObjectUrl(std::string_view url);

// Outputs up to this size are stored with one PUT, larger ones in parts of
// this size, which the store joins only once the last has arrived.
inline constexpr std::uint64_t kMultipartPartSize = 16 << 20;

// Streams the object into a new file at path, checking that every byte the
// store announced arrived. Errors name the URL; a missing object is
// "s3://bucket/key: no such object". Returns the object's size and tag.
base::Result<ObjectInfo> fetchObject(const Session& session, const ObjectUrl& url,
                                     const std::string& path, const base::Retrying& retrying);

// Stores the file at path as the object, whole or not at all: a multipart
// upload that fails is aborted, so that nothing appears under the key.
base::Result<void> storeObject(const Session& session, const std::string& path,
                               const ObjectUrl& url, const base::Retrying& retrying,
                               std::uint64_t partSize = kMultipartPartSize);

// The remote files of one run. Every file it fetched or staged goes with it,
// and with the program when it is interrupted.
class RemoteFiles {
 public:
  // The private folder for the copies is made in parent on first need.
  RemoteFiles(std::string parent, base::Retrying retrying);
  RemoteFiles(const RemoteFiles&) = delete;
  RemoteFiles& operator=(const RemoteFiles&) = delete;
  ~RemoteFiles();

  // When path is an s3:// URL: fetches the object and puts the path of the
  // local copy (named as the key's last element) in its place.
  base::Result<void> fetch(std::string& path);

  // When path is an s3:// URL: puts in its place a new path in the folder,
  // named as the key's last element, whose file store() uploads.
  base::Result<void> stage(std::string& path);

  // The object a copy that fetch() made holds ("s3://bucket/key", its tag
  // and size, one per line), empty for any other path: what names the input
  // where its copy's name and time, new each run, would not.
  std::string originOf(const std::string& localPath) const;

  // Stores each staged output that the run wrote, in the order staged.
  base::Result<void> store();

 private:
  struct Staged {
    ObjectUrl url;
    std::string path;
  };

  // A new folder in the private one for a file named as the key ends.
  base::Result<std::string> localPath(const ObjectUrl& url);
  base::Result<const Session*> session();

  std::string parent_;
  base::Retrying retrying_;
  std::optional<Session> session_;
  std::string folder_;
  int files_ = 0;
  std::vector<std::string> made_;  // files and folders, in the order made
  std::vector<base::RemovedOnInterrupt> removals_;
  std::vector<Staged> staged_;
  std::vector<std::pair<std::string, std::string>> fetched_;  // copy, origin
};

}  // namespace s3
