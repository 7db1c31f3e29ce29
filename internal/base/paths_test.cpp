/*
 * Checks path joining and protocol detection with tables of inputs and expected results; neither
 * needs files on disk.
 */
#include "internal/base/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Paths, JoinCleansTheResult) {
  const struct {
    std::string dir, name, expected;
  } cases[] = {
      {"slides", "frame_%06d.png", "slides/frame_%06d.png"},
      {"slides/", "a.png", "slides/a.png"},
      {"./out//deck/.", "a.png", "out/deck/a.png"},
      {"out/../deck", "a.png", "deck/a.png"},
      {"../up", "a.png", "../up/a.png"},
      {"/", "a.png", "/a.png"},
      {"/../x", "a.png", "/x/a.png"},
      {".", "a.png", "a.png"},
      {"", "a.png", "a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // A leading ".." survives in a relative folder ("../up") but is dropped at the root, where
    // "/../x" gives "/x".
    EXPECT_EQ(joinPath(c.dir, c.name), c.expected);
  }
  // An empty path and one whose elements cancel out both name the current folder, so neither may
  // come back empty.
  EXPECT_EQ(cleanPath(""), ".");
  EXPECT_EQ(cleanPath("a/.."), ".");
}

TEST(Paths, ProtocolIsANameAndColonBeforeTheFirstSeparator) {
  // Lets one table serve both platforms: only the drive letter rows change their expected value.
  const bool windows = kPathSeparator == '\\';
  const struct {
    std::string path;
    bool protocol;
  } cases[] = {
      {"http://host/talk.mp4", true},
      {"concat:a.wav|b.wav", true},
      {"talk:1.mp4", true},
      {"talk.mp4", false},
      {"folder/talk:1.mp4", false},
      {"/abs/talk:1.mp4", false},
      // A drive letter on Windows; elsewhere a one-letter protocol.
      {"C:\\talks\\talk.mp4", !windows},
      {"C:talk.mp4", !windows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(looksLikeProtocol(c.path), c.protocol);
  }
}

}  // namespace
}  // namespace base
