/*
 * Tests the MP3 naming, and the conversion without ffmpeg, with a script in its place and with the
 * real program. PATH decides which converter is found, so two tests replace it, and one also
 * changes the working folder. Guards put the old values back when the test's scope ends. Both
 * settings belong to the whole process, so these tests must not run on parallel threads.
 */
#include "cmd/transcribe/mp3_convert.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "internal/base/core/media_input.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/scratch.h"

namespace transcribe {
namespace {

using kit::testing::ScratchDir;

TEST(MP3Path, ReplacesTheExtensionOfTheLastElementOnly) {
  // Where the backslash is an ordinary character, "a.b\part" is a single element whose extension
  // starts at its dot, which leaves "a.mp3".
  const bool windows = base::kPathSeparator == '\\';
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"/tmp/t/part_001.wav", "/tmp/t/part_001.mp3"},
      {"part", "part.mp3"},
      {"a.b/part", "a.b/part.mp3"},
      // The backslash separates elements on Windows only.
      {"a.b\\part", windows ? "a.b\\part.mp3" : "a.mp3"},
      {"x.tar.wav", "x.tar.mp3"},
  };
  for (const auto& c : cases) EXPECT_EQ(mp3PathFor(c.in), c.want) << c.in;
}

// PATH set for one test and put back after it.
struct ScopedPath {
  // Members are initialised before the constructor's body runs, so this holds the old value when
  // setenv replaces it. getenv gives null for an unset variable, which a std::string cannot be
  // built from.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit ScopedPath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
  ~ScopedPath() { ::setenv("PATH", saved.c_str(), 1); }
};

// The working folder set for one test and put back after it.
struct ScopedCwd {
  // Also read before the constructor's body changes the folder.
  std::string saved = std::filesystem::current_path();
  explicit ScopedCwd(const std::string& dir) { std::filesystem::current_path(dir); }
  ~ScopedCwd() { std::filesystem::current_path(saved); }
};

TEST(ConvertToMP3, FailsBeforeRunningAnythingWithoutFFmpeg) {
  ScratchDir dir;
  const std::string wav = dir.write("part.wav", "x");
  // The folder holds nothing but part.wav, so the search finds no converter.
  const ScopedPath path(dir.path);
  const auto mp3 = convertToMP3(wav);
  ASSERT_FALSE(mp3.has_value());
  EXPECT_EQ(mp3.error().message,
            "ffmpeg not found: exec: \"ffmpeg\": executable file not found in $PATH");
  // The converter is looked up before the output is created, so no empty MP3 is left behind.
  EXPECT_FALSE(base::pathExists(dir.file("part.mp3")));
}

TEST(ConvertToMP3, ReportsTheConvertersOutputOnFailure) {
  ScratchDir dir;
  // The script echoes its arguments and exits with 3, so the error message shows exactly how it
  // was called.
  dir.write("ffmpeg", "#!/bin/sh\necho \"args: $*\"\nexit 3\n");
  ASSERT_TRUE(base::runProgram("/bin/chmod", {"+x", dir.file("ffmpeg")}, base::ChildOutput::Capture)
                  .error == std::nullopt);
  const ScopedPath path(dir.path);
  // convertToMP3 creates the output file before running the converter, so its folder must exist.
  // The WAV itself need not, since the script reads no input.
  ASSERT_EQ(::mkdir(dir.file("-x").c_str(), 0755), 0);
  const ScopedCwd cwd(dir.path);
  const auto mp3 = convertToMP3("-x/part_001.wav");
  ASSERT_FALSE(mp3.has_value());
  // A path starting with a dash is handed over so that it reads as a file.
  std::string input;
  // Built from the same helper the conversion uses, so that only the final -i and its path are
  // fixed by this test.
  for (const std::string& arg : base::mediaInputArguments("-x/part_001.wav")) input += arg + " ";
  EXPECT_TRUE(input.ends_with(" -i ./-x/part_001.wav ")) << input;
  EXPECT_EQ(mp3.error().message, "ffmpeg: exit status 3: args: -y " + input + "./-x/part_001.mp3");
}

TEST(ConvertToMP3, MakesAnMP3WithTheRealConverterReplacingWhatHadItsName) {
  if (!base::lookPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not on PATH";
  ScratchDir dir;
  // Makes half a second of a sine tone as the input.
  const auto made = base::runProgram(
      *base::lookPath("ffmpeg"),
      {"-loglevel", "error", "-f", "lavfi", "-i", "sine=d=0.5", dir.file("part.wav")},
      base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;
  const std::string precious = dir.write("precious.txt", "not to be written through");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link planted at the name" : "an older file");
    // Clears the MP3 of the previous round, since symlink fails when the name is taken.
    std::filesystem::remove(dir.file("part.mp3"));
    if (link) {
      ASSERT_EQ(::symlink(precious.c_str(), dir.file("part.mp3").c_str()), 0);
    } else {
      dir.write("part.mp3", "old");
    }
    const auto mp3 = convertToMP3(dir.file("part.wav"));
    ASSERT_TRUE(mp3.has_value()) << mp3.error().message;
    EXPECT_EQ(*mp3, dir.file("part.mp3"));
    // symlink_status does not follow links, so a link left in place would fail here even if its
    // target were a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(*mp3)));
    const std::string bytes = dir.read("part.mp3");
    EXPECT_GT(bytes.size(), 1000u);
    // An MP3 starts with an ID3 tag or directly with a frame, whose first byte is 0xFF.
    EXPECT_TRUE(bytes.starts_with("ID3") || static_cast<unsigned char>(bytes[0]) == 0xFF);
    EXPECT_EQ(dir.read("precious.txt"), "not to be written through");
  }
}

}  // namespace
}  // namespace transcribe
