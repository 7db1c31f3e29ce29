/*
 * Feeds parseProbeOutput fixed ffprobe text, with no media file or ffprobe involved.
 */
#include "cmd/dubcast/delivery/media_probe.h"

#include <gtest/gtest.h>

namespace dubcast {
namespace {

TEST(MediaProbe, ReadsStreamsAndDurationFromFfprobesLines) {
  const MediaInfo info = parseProbeOutput(
      "codec_name=h264\ncodec_type=video\ncodec_name=pcm_s16le\ncodec_type=audio\n"
      "codec_name=aac\ncodec_type=audio\nduration=12.500000\n");
  EXPECT_TRUE(info.hasVideo);
  EXPECT_TRUE(info.hasAudio);
  EXPECT_EQ(info.audioCodec, "pcm_s16le") << "the first audio stream's";
  ASSERT_TRUE(info.duration);
  EXPECT_EQ(info.duration->count(), 12'500'000'000);

  // Lines ending in \r\n: were the \r kept, "audio\r" would not match "audio" and no codec would
  // be recorded. N/A must leave the duration absent.
  const MediaInfo audio =
      parseProbeOutput("codec_name=mp3\r\ncodec_type=audio\r\nduration=N/A\r\n");
  EXPECT_FALSE(audio.hasVideo);
  EXPECT_EQ(audio.audioCodec, "mp3");
  EXPECT_FALSE(audio.duration);
}

}  // namespace
}  // namespace dubcast
