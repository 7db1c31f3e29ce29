// The three object operations the clip cache needs, each one signed request,
// sent again under the retry policy when the store or the network fails in
// passing (a transfer starts again from the start of its file).
// Each attempt has a time limit sized to what it moves: a minute, and a
// second more for every 64 KiB.
// Errors name the operation and the object, then the service's code and
// message: "get s3://bucket/key: NoSuchKey: The specified key does not
// exist. (status 404)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/net/retry.h"
#include "internal/base/platform/file.h"
#include "internal/s3/session.h"

namespace s3 {

struct ObjectInfo {
  std::uint64_t size = 0;
  std::string etag;
};

// The object's size and tag, or nothing when there is no such object.
base::Result<std::optional<ObjectInfo>> headObject(
    const Session& session, const std::string& bucket, const std::string& key,
    const base::Retrying& retrying = base::noRetries());

// Writes the object's bytes to file from its current offset; an attempt
// that fails mid-way is cut off the file before the next one. An object
// longer than maxSize fails, before or while it is read.
base::Result<void> getObject(const Session& session, const std::string& bucket,
                             const std::string& key, base::File& file, std::uint64_t maxSize,
                             const base::Retrying& retrying = base::noRetries());

// Stores everything in file, from offset 0, as the object. The payload is
// hashed into the signature, so the service refuses bytes altered on the way.
base::Result<void> putObject(const Session& session, const std::string& bucket,
                             const std::string& key, base::File& file,
                             const base::Retrying& retrying = base::noRetries());

// A multipart upload: parts stored apart, and an object under the key only
// once the upload is completed, so that no reader ever sees part of one.

struct UploadedPart {
  int number = 0;    // from 1
  std::string etag;  // as the store answered it
};

// Starts an upload and returns its id.
base::Result<std::string> createMultipartUpload(const Session& session, const std::string& bucket,
                                                const std::string& key,
                                                const base::Retrying& retrying = base::noRetries());

// Stores bytes as part number of the upload, hashed into the signature.
base::Result<UploadedPart> uploadPart(const Session& session, const std::string& bucket,
                                      const std::string& key, const std::string& uploadId,
                                      int number, std::string_view bytes,
                                      const base::Retrying& retrying = base::noRetries());

// Joins the parts, in order, into the object.
base::Result<void> completeMultipartUpload(const Session& session, const std::string& bucket,
                                           const std::string& key, const std::string& uploadId,
                                           const std::vector<UploadedPart>& parts,
                                           const base::Retrying& retrying = base::noRetries());

// Discards the upload and the parts stored so far.
base::Result<void> abortMultipartUpload(const Session& session, const std::string& bucket,
                                        const std::string& key, const std::string& uploadId,
                                        const base::Retrying& retrying = base::noRetries());

}  // namespace s3
