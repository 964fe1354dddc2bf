/*
 * Checks BitmapWriter's plain record (BuildBM) and compressed record (BuildBC), along with the row
 * stride and left-delta filter they depend on. Small images are built, and header fields and
 * pixels are read back through the writer's own offset constants. The compressed test decodes the
 * record with the engine's TX0 reader, so writer and reader are held to the same format.
 */
#include "tools/formats/bitmap_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "engine/presentation/image/tx0.h"
#include "platform/le.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tools::BitmapWriter;
using platform::rd_u16;
using platform::rd_u32;

}  // namespace

TEST(BitmapWriter, StrideRoundsRowsToFourBytes) {
  // Five 24-bit pixels take 15 bytes and round up to 16; three take 9 and round up to 12.
  struct Case {
    int width, bits, stride;
  } cases[] = {{1, 8, 4}, {5, 8, 8}, {3, 16, 8}, {1, 24, 4}, {3, 24, 12}, {5, 24, 16}, {7, 32, 28}};
  for (const Case& c : cases) EXPECT_EQ(BitmapWriter::StrideOf(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
}

TEST(BitmapWriter, HeaderFieldsSitAtTheirOffsets) {
  struct Case {
    const char* name;
    int bits;
    uint32_t info_size;
    size_t palette_bytes;  // written after the info header
  } cases[] = {
      {"24-bit", 24, 40, 0},
      {"32-bit, longer info header", 32, 108, 0},
      {"8-bit, full palette", 8, 40, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapWriter w(3, 2, c.bits);
    w.Position(-10, 20).InfoSize(c.info_size);
    const Bytes r = w.BuildBM();
    // The pixel offsets come to 54, 122 and 1078 for the three cases.
    const uint32_t off = uint32_t(14 + c.info_size + c.palette_bytes);
    EXPECT_EQ(std::memcmp(r.data(), "BM", 2), 0);
    EXPECT_EQ(rd_u32(&r[BitmapWriter::kFileSize]), r.size());
    // -10 as a 16-bit two's complement value is 65536 - 10 = 0xFFF6.
    EXPECT_EQ(rd_u16(&r[BitmapWriter::kPosX]), 0xFFF6);
    EXPECT_EQ(rd_u16(&r[BitmapWriter::kPosY]), 20);
    EXPECT_EQ(rd_u32(&r[BitmapWriter::kOffBits]), off);
    EXPECT_EQ(rd_u32(&r[BitmapWriter::kInfoSize]), c.info_size);
    EXPECT_EQ(rd_u32(&r[BitmapWriter::kInfoWidth]), 3u);
    EXPECT_EQ(rd_u32(&r[BitmapWriter::kInfoHeight]), 2u);
    EXPECT_EQ(rd_u16(&r[BitmapWriter::kInfoPlanes]), 1);
    EXPECT_EQ(rd_u16(&r[BitmapWriter::kInfoBitCount]), c.bits);
    EXPECT_EQ(r.size(), off + w.Pixels().size());
  }
}

TEST(BitmapWriter, PixelsAreStoredBottomRowFirst) {
  BitmapWriter w(2, 3, 24);
  w.SetPixel(1, 0, {1, 2, 3});  // top line
  w.SetPixel(0, 2, {4, 5, 6});  // bottom line
  const Bytes r = w.BuildBM();
  const uint8_t* px = &r[rd_u32(&r[BitmapWriter::kOffBits])];
  EXPECT_EQ(Bytes(px, px + 3), (Bytes{4, 5, 6}));
  // Two 24-bit pixels take 6 bytes, padded to 8 per row. The top line is the third stored row, at
  // 16, and its second pixel starts 3 bytes further.
  EXPECT_EQ(Bytes(px + 2 * 8 + 3, px + 2 * 8 + 6), (Bytes{1, 2, 3}));
  EXPECT_THROW(w.SetPixel(2, 0, {1, 2, 3}), std::out_of_range);
  // A pixel must have exactly as many bytes as the depth needs; two are refused at 24 bits.
  EXPECT_THROW(w.SetPixel(0, 0, {1, 2}), std::out_of_range);
}

TEST(BitmapWriter, PaletteAndColourCountAreWrittenAsGiven) {
  BitmapWriter w(4, 1, 8);
  // 64 bytes make 16 entries of 4 bytes, and the pixel offset shrinks to 118 accordingly.
  w.Palette(Bytes(64, 9), 16);
  const Bytes r = w.BuildBM();
  EXPECT_EQ(rd_u32(&r[BitmapWriter::kInfoClrUsed]), 16u);
  EXPECT_EQ(rd_u32(&r[BitmapWriter::kOffBits]), 14u + 40 + 64);
  EXPECT_EQ(r[14 + 40], 9);
}

TEST(BitmapWriter, LeftDeltaLeavesTheFirstPixelAndThePadding) {
  // Each pixel is reduced by the original value of its left neighbour: 13 - 11 gives 2.
  // Subtracting the already filtered 1 would give 12, so the order of an in-place pass matters.
  Bytes row = {10, 20, 30, 11, 21, 31, 13, 23, 33, 7, 8, 9};
  tools::ApplyLeftDelta(row.data(), 3, 1, 12, 3);
  EXPECT_EQ(row, (Bytes{10, 20, 30, 1, 1, 1, 2, 2, 2, 7, 8, 9}));
  // Differences wrap modulo 256: 44 - 200 gives 100, 44 - 100 gives 200 and 0 - 255 gives 1.
  Bytes wrap = {200, 100, 255, 44, 44, 0};
  tools::ApplyLeftDelta(wrap.data(), 2, 1, 6, 3);
  EXPECT_EQ(wrap, (Bytes{200, 100, 255, 100, 200, 1}));
}

TEST(BitmapWriter, CompressedRecordHoldsTheFilteredPixelsAsTX0) {
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    BitmapWriter w(5, 3, bits);
    // Fills the row padding too, so the comparison below shows that padding survives unfiltered.
    for (size_t i = 0; i < w.Pixels().size(); ++i) w.Pixels()[i] = uint8_t(i * 7 + 3);
    const Bytes r = w.BuildBC();
    EXPECT_EQ(std::memcmp(r.data(), "BC", 2), 0);
    EXPECT_EQ(rd_u32(&r[BitmapWriter::kFileSize]), r.size());
    const uint32_t off = rd_u32(&r[BitmapWriter::kOffBits]);
    int32_t pitch = 0, rows = 0;
    ASSERT_TRUE(ReadTX0Geometry(&r[off], r.size() - off, pitch, rows));
    EXPECT_EQ(pitch, w.Stride());
    EXPECT_EQ(rows, 3);
    // The 256 spare bytes let a result that is too long show up in the returned count.
    Bytes stored(w.Pixels().size() + 256);
    ASSERT_EQ(DecodeTX0(&r[off], r.size() - off, stored.data(), stored.size()), int32_t(w.Pixels().size()));
    stored.resize(w.Pixels().size());
    Bytes expect = w.Pixels();
    // 8-bit pixels are stored unfiltered; the filter applies from 16 bits up, with 2, 3 or 4 bytes
    // per pixel.
    if (bits >= 16) tools::ApplyLeftDelta(expect.data(), 5, 3, w.Stride(), bits / 8);
    EXPECT_EQ(stored, expect);
  }
}
