/*
 * Builds RIFF waves through chained WaveWriter calls and reads the fields back at fixed offsets.
 * Chunks appear in the order of the calls, and the odd-sized ones take a pad byte that their size
 * field leaves out. The overrides change the size fields, not the bytes written.
 */
#include "tools/formats/wave_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/le.h"

using namespace tools;

TEST(WaveWriter, LaysOutChunksWithPadBytes) {
  WaveFormat mono8;
  mono8.channels = 1;
  mono8.bits = 8;
  mono8.rate = 22050;
  const std::vector<uint8_t> w = WaveWriter().Chunk("LIST", {1, 2, 3}).Format(mono8).Data({9, 8, 7, 6, 5}).Build();
  // 12 + 12 + 24 + 14 = 62 bytes, so the RIFF size is 54, fmt starts at 24 and data at 48.
  ASSERT_EQ(w.size(), 12u + (8 + 3 + 1) + (8 + 16) + (8 + 5 + 1));
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(platform::rd_u32(w.data() + 4), w.size() - 8);
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 12), "WAVE");
  EXPECT_EQ(std::string(w.begin() + 12, w.begin() + 16), "LIST");
  EXPECT_EQ(platform::rd_u32(w.data() + 16), 3u);
  EXPECT_EQ(w[23], 0) << "pad byte";
  const uint8_t* fmt = w.data() + 24;
  EXPECT_EQ(std::string(fmt, fmt + 4), "fmt ");
  EXPECT_EQ(platform::rd_u16(fmt + 8), 1);                 // tag
  EXPECT_EQ(platform::rd_u16(fmt + 10), 1);                // channels
  EXPECT_EQ(platform::rd_u32(fmt + 12), 22050u);           // rate
  EXPECT_EQ(platform::rd_u32(fmt + 16), 22050u);           // bytes per second
  EXPECT_EQ(platform::rd_u16(fmt + 20), 1);                // block align
  EXPECT_EQ(platform::rd_u16(fmt + 22), 8);                // bits
  EXPECT_EQ(std::string(w.begin() + 48, w.begin() + 52), "data");
  EXPECT_EQ(platform::rd_u32(w.data() + 52), 5u);
  EXPECT_EQ(w[56], 9);
}

TEST(WaveWriter, SizeOverridesForMalformedWaves) {
  const std::vector<uint8_t> w = WaveWriter().Format(WaveFormat{}).Data({1, 2}).LastChunkSize(1000).RiffSize(20).Build();
  EXPECT_EQ(platform::rd_u32(w.data() + 4), 20u);
  // The data chunk starts at 12 + 24 = 36 with its size field at 40, where 1000 replaces the real
  // 2.
  EXPECT_EQ(platform::rd_u32(w.data() + 12 + 24 + 4), 1000u);
  EXPECT_EQ(w.size(), 12u + 24 + 10);
}
