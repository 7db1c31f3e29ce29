/*
 * Checks the listing on a scratch folder, including a hidden file, a subfolder and a folder that
 * does not exist.
 */
#include "internal/base/platform/dir_listing.h"

#include <gtest/gtest.h>

#include "internal/base/platform/files.h"
#include "tests/support/scratch.h"

namespace base {
namespace {

TEST(DirListing, ListsEveryNameInByteOrder) {
  const kit::testing::ScratchDir dir;
  for (const char* name : {"b", "a10", "a9", "B", ".hidden"}) dir.write(name, "");
  ASSERT_TRUE(makeDirs(dir.file("folder")));
  const auto names = listDir(dir.path);
  ASSERT_TRUE(names) << names.error().message;
  // Bytes decide, not letters or numbers: "." sorts before "B", capitals before small letters, and
  // "a10" before "a9" because "1" is below "9".
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "B", "a10", "a9", "b", "folder"}));

  const auto missing = listDir(dir.file("none"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open " + dir.file("none") + ": no such file or directory");
}

}  // namespace
}  // namespace base
