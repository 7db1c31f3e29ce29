/*
 * Checks the path functions on tables of text, with no files involved. Where a backslash or a
 * drive letter changes the meaning, the expected value is chosen from kPathSeparator, so such a
 * row states the result for both kinds of platform.
 */
#include "internal/base/core/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Paths, JoinCleansTheResult) {
  // The rows take in doubled separators, "." elements and "..": one that cancels a folder, one
  // kept at the start of a relative path and one dropped at the root.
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
    EXPECT_EQ(joinPath(c.dir, c.name), c.expected);
  }
  // An empty path, and one whose elements all cancel, both name the current directory.
  EXPECT_EQ(cleanPath(""), ".");
  EXPECT_EQ(cleanPath("a/.."), ".");
}

TEST(Paths, NameAndExtensionOfTheLastElement) {
  const bool windows = kPathSeparator == '\\';
  const struct {
    std::string path, base, extension;
  } cases[] = {
      {"talk.MP3", "talk.MP3", ".MP3"},
      {"talks/intro.en.vtt", "intro.en.vtt", ".vtt"},
      {"v1.2/talk", "talk", ""},  // a dot of a folder's name is none of the file's
      {"talks/.hidden", ".hidden", ""},
      {"talks/", "", ""},
      {"talk.", "talk.", "."},
      {"", "", ""},
      // The backslash separates elements on Windows only.
      {"a.b\\talk", windows ? "talk" : "a.b\\talk", windows ? "" : ".b\\talk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(baseName(c.path), c.base);
    EXPECT_EQ(extensionOf(c.path), c.extension);
    // Whatever is split off must add up again: stem and extension give back the path unchanged,
    // also when the extension is empty.
    EXPECT_EQ(std::string(withoutExtension(c.path)) + c.extension, c.path);
  }
}

TEST(Paths, FileArgumentIsNeverAnOptionOrAProtocol) {
  const bool windows = kPathSeparator == '\\';
  const struct {
    std::string path, expected;
  } cases[] = {
      {"talk.wav", "talk.wav"},
      {"/tmp/-talk.wav", "/tmp/-talk.wav"},
      {"-talk.wav", "./-talk.wav"},
      {"concat:a.wav|b.wav", "./concat:a.wav|b.wav"},
      {"http://host/talk.wav", "./http://host/talk.wav"},
      {"parts/b:c.wav", "parts/b:c.wav"},
      {"/abs/talk:1.mp4", "/abs/talk:1.mp4"},
      // A drive letter on Windows; elsewhere a one-letter protocol.
      {"C:\\talks\\talk.mp4", windows ? "C:\\talks\\talk.mp4" : "./C:\\talks\\talk.mp4"},
      {"C:talk.mp4", windows ? "C:talk.mp4" : "./C:talk.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileArgument(c.path), c.expected);
  }
}

}  // namespace
}  // namespace base
