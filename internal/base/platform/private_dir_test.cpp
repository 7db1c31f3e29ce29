/*
 * Checks makePrivateDir on real folders in a scratch directory: that it creates with the intended
 * modes, and that it accepts or refuses what already stands at the name. The table-driven test
 * first builds each case's entry, then compares the whole error text, path included.
 */
#include "internal/base/platform/private_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;

// Gives the permission bits alone: a sticky bit would not show here.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(PrivateDir, IsCreatedForTheUserAloneWithItsParents) {
  // With a mask of 0 the modes seen are those asked for; a mask of 022 would make a parent wrongly
  // asked for as 0777 look like 0755.
  const mode_t savedMask = ::umask(0);
  ScratchDir dir;
  // Were the final slash kept, the parent cut off at the last slash would be shared/mine itself,
  // made with 0755 instead of 0700.
  const auto made = makePrivateDir(dir.file("shared/mine/"));
  ::umask(savedMask);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(modeOf(dir.file("shared")), 0755u);
  EXPECT_EQ(modeOf(dir.file("shared/mine")), 0700u);
  EXPECT_TRUE(makePrivateDir(dir.file("shared/mine")));
}

TEST(PrivateDir, RefusesAFolderOthersCouldWriteInOrReplace) {
  enum class Kind { Folder, OtherUsersFolder, LinkToOwnFolder, File };
  const struct {
    const char* name;
    Kind kind;
    mode_t mode;
    std::string err;  // after the path; empty when accepted
  } cases[] = {
      {"own folder readable by others", Kind::Folder, 0755, ""},
      {"writable by the group", Kind::Folder, 0770, " is writable by group or others (mode 0770)"},
      {"writable by others alone", Kind::Folder, 0702,
       " is writable by group or others (mode 0702)"},
      {"writable by anyone, sticky", Kind::Folder, 01777,
       " is writable by group or others (mode 1777)"},
      {"another user's", Kind::OtherUsersFolder, 0700, " belongs to another user (uid 65534)"},
      {"a link to an own private folder", Kind::LinkToOwnFolder, 0, " is not a folder"},
      {"a plain file", Kind::File, 0, " is not a folder"},
  };
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.file("private").c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    if (c.kind == Kind::LinkToOwnFolder) {
      ASSERT_EQ(::symlink(dir.file("private").c_str(), path.c_str()), 0);
    } else if (c.kind == Kind::File) {
      dir.write(c.name, "x");
    } else {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
      // The mode given to mkdir is cut by the process's mask, while chmod sets 0770 or 01777
      // exactly.
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
      // Only the superuser can give a folder away.
      if (c.kind == Kind::OtherUsersFolder &&
          (::geteuid() != 0 || ::chown(path.c_str(), 65534, 65534) != 0))
        continue;
    }
    const auto checked = makePrivateDir(path);
    if (c.err.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message, path + c.err);
    }
  }
}

}  // namespace
}  // namespace base
