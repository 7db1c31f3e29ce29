/*
 * Checks outputTarget through two tables, one of names it accepts with the path and kind expected,
 * and one of names it refuses with the exact message. The FLAC, Ogg, Opus and MP3 rows need a
 * build whose checkEncoder succeeds.
 */
#include "cmd/dubcast/delivery/output_target.h"

#include <gtest/gtest.h>

namespace dubcast {
namespace {

TEST(OutputTarget, TheExtensionChoosesTheFormat) {
  struct Case {
    std::string name;
    bool video;
    std::string path;
    OutputKind kind;
  };
  // "dir.v2/talk" shows that a dot in a folder's name starts no extension, and ".hidden" that a
  // leading dot starts none either, so both get ".wav" appended.
  const Case cases[] = {
      {"talk.wav", false, "talk.wav", OutputKind::Wav},
      {"talk", false, "talk.wav", OutputKind::Wav},
      {"talk.WAV", false, "talk.WAV", OutputKind::Wav},
      {"talk.Flac", false, "talk.Flac", OutputKind::Flac},
      {"talk.MP3", false, "talk.MP3", OutputKind::Mp3},
      {"talk-dubbed.MKV", true, "talk-dubbed.MKV", OutputKind::Mkv},
      {"dir.v2/talk", false, "dir.v2/talk.wav", OutputKind::Wav},
      {".hidden", false, ".hidden.wav", OutputKind::Wav},
      {"talk.flac", false, "talk.flac", OutputKind::Flac},
      {"talk.ogg", false, "talk.ogg", OutputKind::Ogg},
      {"talk.opus", false, "talk.opus", OutputKind::Opus},
      {"out/talk.mp3", false, "out/talk.mp3", OutputKind::Mp3},
      {"talk-dubbed.mp4", true, "talk-dubbed.mp4", OutputKind::Mp4},
      {"talk-dubbed.mkv", true, "talk-dubbed.mkv", OutputKind::Mkv},
      {"/dev/null", false, "/dev/null", OutputKind::Wav},  // a device, written as named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = outputTarget(c.name, c.video);
    // The assertion ends the test at the first refused name, before the result is dereferenced;
    // the trace tells which row it was.
    ASSERT_TRUE(target) << target.error().message;
    EXPECT_EQ(target->path, c.path);
    EXPECT_EQ(target->kind, c.kind);
  }
}

TEST(OutputTarget, RefusesWhatItCannotWrite) {
  struct Case {
    std::string name;
    bool video;
    std::string error;
  };
  // "out/" is refused by its form alone. For "out/.." the suggested path is cleaned after joining,
  // which leaves plain "dubbed.mp4". The "talk.flac" row with a video passes the encoder check
  // before it reaches the --video error.
  const Case cases[] = {
      {"talk.xyz", false,
       "unknown output extension \".xyz\" (use .wav, .flac, .ogg, .opus or .mp3, or .mp4 or .mkv "
       "with --video)"},
      {"out/", false,
       "the output out/ is a folder: name the file to write, such as out/dubbed.wav"},
      {"out/..", true, "the output out/.. is a folder: name the file to write, such as dubbed.mp4"},
      {".", false, "the output . is a folder: name the file to write, such as dubbed.wav"},
      {"", false, "the output's name is empty: name the file to write"},
      {"talk.mp4", false, "the output talk.mp4 is a video: name the video to dub with --video"},
      {"talk.flac", true, "--video needs an output ending in .mp4 or .mkv, not talk.flac"},
      {"talk", true, "--video needs an output ending in .mp4 or .mkv, not talk.wav"},
      {"/dev/stdout", false,
       "the output /dev/stdout is standard output, where dubcast writes its messages: name a "
       "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = outputTarget(c.name, c.video);
    ASSERT_FALSE(target);
    EXPECT_EQ(target.error().message, c.error);
  }
}

}  // namespace
}  // namespace dubcast
