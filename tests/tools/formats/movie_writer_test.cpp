/*
 * Builds short MPEG-1 movies and looks for start codes in the bytes, without decoding pictures or
 * sound. One parameter set is changed step by step: pictures with sound in a system stream, then
 * the bare video stream, then sound alone. Settings that cannot be encoded have to give an empty
 * result.
 */
#include <gtest/gtest.h>

#include "tools/formats/movie_writer.h"

namespace {

// Tests each offset for 00 00 01 and the code; under four bytes the answer is false.
bool has_start_code(const std::vector<uint8_t>& m, uint8_t code) {
  for (size_t i = 0; i + 3 < m.size(); ++i)
    if (m[i] == 0 && m[i + 1] == 0 && m[i + 2] == 1 && m[i + 3] == code) return true;
  return false;
}

TEST(MovieWriter, WritesSystemStreamsAndBareVideoStreams) {
  tools::MovieParams params;
  params.frames = 3;
  params.colours = {0xFF0000};
  std::vector<uint8_t> system = tools::BuildMpegMovie(params);
  ASSERT_GE(system.size(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(system.begin(), system.begin() + 4), (std::vector<uint8_t>{0, 0, 1, 0xBA}))
      << "a pack header first";
  EXPECT_TRUE(has_start_code(system, 0xE0)) << "video packets";
  EXPECT_TRUE(has_start_code(system, 0xC0)) << "audio packets";

  params.elementary = true;
  std::vector<uint8_t> bare = tools::BuildMpegMovie(params);
  // 160 is 0x0A0 and 120 is 0x078, so the two 12-bit fields pack into 0A 00 78.
  ASSERT_GE(bare.size(), 8u);
  // Sequence header: 12-bit width 160 and height 120.
  EXPECT_EQ(std::vector<uint8_t>(bare.begin(), bare.begin() + 7), (std::vector<uint8_t>{0, 0, 1, 0xB3, 0x0A, 0x00, 0x78}));
  EXPECT_FALSE(has_start_code(bare, 0xBA));

  // The bare-stream setting is still on from above and would be refused without pictures, so it is
  // cleared.
  params.elementary = false;
  params.frames = 0;
  params.seconds = 0.1;
  std::vector<uint8_t> sound = tools::BuildMpegMovie(params);
  EXPECT_TRUE(has_start_code(sound, 0xC0));
  EXPECT_FALSE(has_start_code(sound, 0xE0));
}

TEST(MovieWriter, RefusesWhatMpegOneCannotHold) {
  struct Case {
    const char* name;
    tools::MovieParams params;
  } cases[] = {
      {"a rate MPEG-1 does not have", [] { tools::MovieParams s; s.fps = 7; return s; }()},
      {"neither pictures nor sound", [] { tools::MovieParams s; s.frames = 0; s.tone_hz = 0; return s; }()},
      {"a bare stream without pictures", [] { tools::MovieParams s; s.frames = 0; s.elementary = true; return s; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(tools::BuildMpegMovie(c.params).empty());
  }
}

}  // namespace
