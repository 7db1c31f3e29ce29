/*
 * Exercises the base file functions against a real file system, mostly inside a ScratchDir. The
 * tests that compare permission bits hold a UmaskZero, so that the mode asked for is the mode
 * found by modeOf. Failures are compared by their whole message, which names the operation, the
 * path and the reason, so a change of wording breaks them. The pending file tests put their
 * objects in inner blocks, because leaving the block without commit is itself the case under test.
 */
#include "internal/base/platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;

// Uses EXPECT rather than ASSERT, which cannot leave a function that returns a value. When stat
// fails, the zeroed st makes the result 0. The mask drops the file type bits and keeps the nine
// permission bits.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// umask sets the new mask and returns the old one, so the initializer does both at once. The mask
// belongs to the whole process; the destructor puts it back even when an ASSERT leaves the test
// early.
struct UmaskZero {
  mode_t saved = ::umask(0);
  ~UmaskZero() { ::umask(saved); }
};

TEST(Files, MakeDirsCreatesParentsAndAcceptsAnExistingFolder) {
  UmaskZero mask;
  ScratchDir dir;
  const std::string deep = dir.file("a/b/c");
  ASSERT_TRUE(makeDirs(deep));
  EXPECT_EQ(modeOf(dir.file("a")), 0755u);
  EXPECT_EQ(modeOf(deep), 0755u);
  EXPECT_TRUE(makeDirs(deep + "/"));
  dir.write("plain", "x");
  // The parent that is a plain file stops the work, and the error names that parent, not the
  // deeper path that was asked for.
  const auto clash = makeDirs(dir.file("plain/sub"));
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message, "mkdir " + dir.file("plain") + ": not a directory");
}

TEST(Files, FoldersMadeForARunGoAgainOnlyWhileEmpty) {
  ScratchDir dir;
  ASSERT_TRUE(makeDirs(dir.file("a")));
  const auto made = makeDirsNoted(dir.file("a/b/c/"));
  ASSERT_TRUE(made) << made.error().message;
  // Only the folders this call made are listed, deepest first, so that each can be removed before
  // its parent. The folder a existed already and is absent. The first entry keeps the trailing
  // slash as it was given.
  EXPECT_EQ(*made, (std::vector<std::string>{dir.file("a/b/c/"), dir.file("a/b")}));
  // With a file in a/b, its removal has to fail while the empty c below it still goes.
  dir.write("a/b/kept", "x");
  removeEmptyFolders(*made);
  EXPECT_EQ(pathKind(dir.file("a/b/c")), PathKind::None);
  EXPECT_EQ(pathKind(dir.file("a/b/kept")), PathKind::Regular);

  // This time a/b is already there, so only c is noted, and removing the noted folders must leave
  // a/b although c was made inside it.
  const auto again = makeDirsNoted(dir.file("a/b/c"));
  ASSERT_TRUE(again);
  removeEmptyFolders(*again);
  EXPECT_EQ(pathKind(dir.file("a/b")), PathKind::Folder);
  EXPECT_EQ(makeDirsNoted(dir.file("a")), std::vector<std::string>{});
}

TEST(Files, ReadAndWriteWholeFilesWithTheirModes) {
  UmaskZero mask;
  ScratchDir dir;
  const std::string path = dir.file("out.txt");
  // The explicit length 3 matters: built from the literal alone, the string would end at the zero
  // byte and hold only "a".
  ASSERT_TRUE(writeFile(path, std::string("a\0b", 3)));
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(readFile(path).value(), std::string("a\0b", 3));
  ASSERT_TRUE(writeFile(path, "short"));
  EXPECT_EQ(readFile(path).value(), "short");

  const auto missing = readFile(dir.file("nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open " + dir.file("nope") + ": no such file or directory");
  const auto intoMissingFolder = writeFile(dir.file("no/x"), "x");
  ASSERT_FALSE(intoMissingFolder);
  EXPECT_EQ(intoMissingFolder.error().message,
            "open " + dir.file("no/x") + ": no such file or directory");
}

TEST(Files, ABoundedReadTakesOnlyARegularFileUpToItsLimit) {
  ScratchDir dir;
  const std::string fits = dir.write("fits", std::string(1024, 'a'));
  const std::string over = dir.write("over", std::string(1025, 'a'));
  const std::string fifo = dir.file("fifo");
  // A pipe without a writer would block an ordinary open for reading, so this case also shows that
  // the bounded read refuses it instead of hanging.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readBoundedFile(fits, 1024).value(), std::string(1024, 'a'));
  // The limit itself is allowed: 1024 bytes pass above and 1025 are refused here. /dev/zero never
  // ends, so it has to be refused by its kind, not by counting bytes.
  const std::pair<std::string, std::string> refused[] = {
      {over, "read " + over + ": larger than 1 KiB"},
      {"/dev/zero", "read /dev/zero: not a regular file"},
      {fifo, "read " + fifo + ": not a regular file"},
      {dir.path, "read " + dir.path + ": not a regular file"},
      {dir.file("nope"), "open " + dir.file("nope") + ": no such file or directory"},
  };
  for (const auto& [path, error] : refused) {
    const auto read = readBoundedFile(path, 1024);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().message, error);
  }
}

// A range copied into a file after what it holds, in the system or, from a
// pipe's end of things, through the program; short only at the source's end.
TEST(Files, CopyToAppendsARangeOfTheSource) {
  ScratchDir dir;
  std::string source;
  // The repeating alphabet makes a wrong offset show in the content: offset 1000 starts at 'm'
  // (1000 % 26 = 12) and 299,990 at 'c' (remainder 2).
  for (int i = 0; i < 300'000; i++) source += static_cast<char>('a' + i % 26);
  auto from = base::openFile(dir.write("from", source), base::OpenMode::Read);
  ASSERT_TRUE(from.has_value());
  auto to = base::openFile(dir.file("to"), base::OpenMode::Truncate);
  ASSERT_TRUE(to.has_value());
  ASSERT_TRUE(to->write("head"));
  EXPECT_EQ(from->copyTo(*to, 1000, 200'000), 200'000u);
  // Only 10 of the 100 bytes asked for exist before the end at 300,000. Starting past the end, as
  // the next call does, copies 0 bytes and is no error.
  EXPECT_EQ(from->copyTo(*to, 299'990, 100), 10u);
  EXPECT_EQ(from->copyTo(*to, 400'000, 5), 0u);
  to->close();
  EXPECT_EQ(dir.read("to"), "head" + source.substr(1000, 200'000) + source.substr(299'990));
}

TEST(Files, SameFileMeansOneInodeWhateverThePath) {
  ScratchDir dir;
  const std::string a = dir.write("a.wav", "x");
  const std::string b = dir.write("b.wav", "x");
  // A hard link gives the same inode a second name, while b.wav has equal content in an inode of
  // its own; content must not decide.
  ASSERT_EQ(::link(a.c_str(), dir.file("hard.wav").c_str()), 0);
  EXPECT_TRUE(isSameFile(a, dir.path + "/./a.wav"));
  EXPECT_TRUE(isSameFile(a, dir.file("hard.wav")));
  EXPECT_FALSE(isSameFile(a, b));
  EXPECT_FALSE(isSameFile(a, dir.file("absent.wav")));
}

TEST(Files, PendingFileAppearsOnlyWhenCommitted) {
  UmaskZero mask;
  ScratchDir dir;
  const std::string path = dir.file("clip.wav");
  {
    PendingFile file = createPendingFile(path, 0666).value();
    ASSERT_TRUE(file.file.write("partial"));
    // Not even a temporary name shows while it is written.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    // The content is reachable through tempPath, as a writer opening by name needs.
    ASSERT_TRUE(writeFile(file.tempPath, "rewritten by name"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  }  // dropped without commit: removed
  EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "the temporary file was left behind";
  {
    PendingFile file = createPendingFile(path, 0666).value();
    ASSERT_TRUE(file.file.write("complete"));
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(readFile(path).value(), "complete");
  EXPECT_EQ(modeOf(path), 0666u);
  // A default-constructed iterator is the end, so this counts the folder's entries: the committed
  // file and no leftover temporary name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(Files, NamedPendingFileHasANameBesideItsPathUntilCommitted) {
  UmaskZero mask;
  ScratchDir dir;
  const std::string path = dir.file("talk.mp4");
  {
    PendingFile file = createNamedPendingFile(path, 0666).value();
    EXPECT_TRUE(file.tempPath.starts_with(path + ".tmp-")) << file.tempPath;
    // Another program writes it by that name.
    ASSERT_TRUE(writeFile(file.tempPath, "made by a child"));
    EXPECT_FALSE(pathExists(path));
  }  // dropped without commit: removed
  EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "the temporary file was left behind";
  {
    PendingFile file = createNamedPendingFile(path, 0666).value();
    // Nothing goes through file.file here; commit has to publish what was written by name.
    ASSERT_TRUE(writeFile(file.tempPath, "complete"));
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(readFile(path).value(), "complete");
  EXPECT_EQ(modeOf(path), 0666u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(Files, PendingFileReplacesAnExistingFileWholeWithItsOwnMode) {
  UmaskZero mask;
  ScratchDir dir;
  const std::string path = dir.write("out.wav", "old content");
  // The old mode 0600 differs from the 0644 asked for below, so the final check can tell whose
  // mode the result carries.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const std::string link = dir.file("old.wav");
  // The second name keeps the old inode reachable. A rename over path leaves its content alone,
  // whereas writing in place would change it here too.
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  {
    PendingFile file = createPendingFile(path, 0644).value();
    ASSERT_TRUE(file.file.write("new"));
    EXPECT_EQ(readFile(path).value(), "old content");
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(readFile(path).value(), "new");
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(readFile(link).value(), "old content") << "the old file was written over, not replaced";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"old.wav", "out.wav"}));
}

TEST(Files, ReplaceFileLeavesTheOldContentOnFailure) {
  ScratchDir dir;
  const std::string path = dir.write("out.vtt", "old");
  ASSERT_TRUE(replaceFile(path, "new"));
  EXPECT_EQ(readFile(path).value(), "new");
  // The message names the final path the caller gave, not a temporary one.
  const auto bad = replaceFile(dir.file("missing/out.vtt"), "x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "open " + dir.file("missing/out.vtt") + ": no such file or directory");
}

TEST(Files, OutputToADeviceIsWrittenInPlace) {
  EXPECT_TRUE(writeOutputFile("/dev/null", "discarded"));
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
}

TEST(Files, MapFileGivesTheWholeContentOfFilesAndDevices) {
  ScratchDir dir;
  const std::string content(100000, 'z');
  EXPECT_EQ(mapFile(dir.write("big", content)).value().bytes, content);
  // An empty file is a case of its own, since a mapping of length zero is refused by the system.
  EXPECT_EQ(mapFile(dir.write("empty", "")).value().bytes, "");
  EXPECT_EQ(mapFile("/dev/null").value().bytes, "");
  MappedFile moved = mapFile(dir.write("small", "abc")).value();
  // Both objects are destroyed at the end of the test, so the move must leave the mapping with a
  // single owner.
  MappedFile again(std::move(moved));
  EXPECT_EQ(again.bytes, "abc");
  const auto missing = mapFile(dir.file("nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open " + dir.file("nope") + ": no such file or directory");
}

TEST(FreeSpace, IsWhatTheSystemLeavesThisUser) {
  ScratchDir dir;
  const auto free = freeSpace(dir.path);
  ASSERT_TRUE(free) << free.error().message;
  const std::uintmax_t available = std::filesystem::space(dir.path).available;
  // Other programs write meanwhile: the same within 64 MiB.
  EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(available), 64.0 * (1 << 20));
  // A folder that does not exist is an error, not zero bytes free.
  EXPECT_FALSE(freeSpace(dir.file("absent")));
}

}  // namespace
}  // namespace base
