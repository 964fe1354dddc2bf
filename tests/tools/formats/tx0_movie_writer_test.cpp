#include "tools/formats/tx0_movie_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/presentation/image/tx0.h"
#include "platform/le.h"

using platform::rd_i32;
using platform::rd_u32;
using tools::Tx0MovieWriter;

// The header at its offsets, the frame table pointing at the frames in order, and frames
// that decode to the indexes with the bottom row first and rows padded to 4 bytes.
TEST(Tx0MovieWriter, HeaderTableAndFrames) {
  const int w = 5, h = 3, stride = 8;
  std::vector<uint8_t> top_down(size_t(w) * h);
  for (size_t i = 0; i < top_down.size(); ++i) top_down[i] = uint8_t(i + 1);
  Tx0MovieWriter m(w, h);
  m.Colour(7, 0x11, 0x22, 0x33).Frame(top_down, 4).Solid(255, 9).RawFrame({1, 2, 3}, 2);
  EXPECT_EQ(m.Stride(), stride);
  const std::vector<uint8_t> b = m.Build();
  ASSERT_GT(b.size(), Tx0MovieWriter::kHeaderSize);
  EXPECT_EQ(rd_i32(b.data() + 8), 3);
  EXPECT_EQ(rd_i32(b.data() + 68), w);
  EXPECT_EQ(rd_i32(b.data() + 72), h);
  const uint8_t* colour = b.data() + 108 + 7 * 4;
  EXPECT_EQ(colour[0], 0x33);  // blue, green, red
  EXPECT_EQ(colour[1], 0x22);
  EXPECT_EQ(colour[2], 0x11);

  uint32_t next = Tx0MovieWriter::kHeaderSize;
  const int32_t times[] = {4, 9, 2};
  std::vector<std::vector<uint8_t>> decoded;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const uint8_t* e = b.data() + 1132 + 16 * k;
    const uint32_t offset = rd_u32(e), size = rd_u32(e + 4);
    EXPECT_EQ(offset, next);
    EXPECT_EQ(rd_i32(e + 8), times[k]);
    ASSERT_LE(uint64_t(offset) + size, b.size());
    next = offset + size;
    std::vector<uint8_t> out(size_t(stride) * h + 1024, 0);
    const int32_t n = DecodeTX0(b.data() + offset, size, out.data(), out.size());
    if (k == 2) {
      EXPECT_EQ(size, 3u);  // stored as given
      EXPECT_EQ(n, kTX0BadMagic);
      continue;
    }
    ASSERT_EQ(n, stride * h);
    decoded.push_back(out);
  }
  EXPECT_EQ(next, b.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x) {
      const uint8_t want = x < w ? top_down[size_t(h - 1 - y) * w + size_t(x)] : 0;
      EXPECT_EQ(decoded[0][size_t(y) * stride + size_t(x)], want) << x << "," << y;
      if (x < w) {
        EXPECT_EQ(decoded[1][size_t(y) * stride + size_t(x)], 255) << x << "," << y;
      }
    }
  // The unused table entries stay zero.
  for (size_t i = 1132 + 16 * 3; i < Tx0MovieWriter::kHeaderSize; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(Tx0MovieWriter, FrameCountField) {
  Tx0MovieWriter m(4, 4);
  m.Solid(1, 1).Solid(2, 1).FrameCountField(300);
  const std::vector<uint8_t> b = m.Build();
  EXPECT_EQ(rd_i32(b.data() + 8), 300);
  EXPECT_NE(rd_u32(b.data() + 1132 + 16), 0u);  // both frames are still in the table
}
