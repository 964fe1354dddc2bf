/*
 * Checks the byte layout that BalWriter produces by building small files in memory and reading
 * fields back at offsets worked out by hand. The first test follows the animation section through
 * versions 1 to 4, the second the bitmap section through versions 0 and 1. Both call Build first
 * and then compare LastLayout with the bytes, so the reported offsets are tested together with the
 * contents.
 */
#include "tools/formats/bal_writer.h"

#include <gtest/gtest.h>

#include "platform/le.h"

using namespace platform;
using tools::BalBitmap;
using tools::BalFrame;
using tools::BalWriter;

namespace {

std::string text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

}  // namespace

TEST(BalWriter, LaysOutHeaderAndAnmRecordsByVersion) {
  // Version 1 stores the cell's bitmap index high byte first, the others low byte first. Version 4
  // doubles the pattern header to 32 bytes. Versions 1 and 2 keep command and argument in one byte
  // each, versions 3 and 4 in 16-bit words.
  struct Case {
    int version;
    size_t pattern_header;
    uint8_t index_lo, index_hi;  // the cell's bitmap index 5 as stored
    bool byte_frames;
  } cases[] = {{1, 16, 0x00, 0x05, true}, {2, 16, 0x05, 0x00, true}, {3, 16, 0x05, 0x00, false},
               {4, 32, 0x05, 0x00, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    BalFrame f;
    f.command = 1;
    f.argument = 7;
    f.wait = 10;
    f.extra[0] = 0x1234;
    BalWriter w;
    w.AnmVersion(c.version).Pattern("pat", {{5, -2, 3, 0}}).Animation("anim", {f});
    std::vector<uint8_t> b = w.Build();
    const auto& l = w.LastLayout();
    EXPECT_EQ(text(b, 0, 4), "BAL0");
    EXPECT_EQ(rd_u32(b.data() + 8), 32u);
    EXPECT_EQ(l.anm, 32u);
    EXPECT_EQ(rd_u32(b.data() + 16), l.db0);
    EXPECT_EQ(text(b, 32, 4), "ANM" + std::to_string(c.version));
    EXPECT_EQ(rd_u16(b.data() + 32 + 6), 1);   // animations
    EXPECT_EQ(rd_u16(b.data() + 32 + 10), 1);  // patterns

    // The offsets build on each other. In version 1 the pattern is at 44, the cell at 60, the
    // animation at 68, the frame at 100 and the bitmap section at 116; in version 4 the longer
    // pattern header moves everything from the cell on by 16.
    const size_t pattern = 32 + 12;
    EXPECT_EQ(rd_u16(b.data() + pattern + 2), 1);
    // The explicit length keeps the terminating zero in the expected string, so the test also
    // proves the name is terminated.
    EXPECT_EQ(text(b, pattern + 4, 4), std::string("pat\0", 4));
    const size_t cell = pattern + c.pattern_header;
    EXPECT_EQ(b[cell], c.index_lo);
    EXPECT_EQ(b[cell + 1], c.index_hi);
    EXPECT_EQ(rd_i16(b.data() + cell + 4), -2);
    EXPECT_EQ(rd_i16(b.data() + cell + 6), 3);

    const size_t animation = cell + 8;
    EXPECT_EQ(rd_u16(b.data() + animation + 2), 1);
    EXPECT_EQ(text(b, animation + 4, 5), std::string("anim\0", 5));
    const size_t frame = animation + 32;
    if (c.byte_frames) {
      // Command and argument take a byte each, then wait 10 and extra 0x1234 follow as
      // little-endian words, so extra starts at byte 4 here and at byte 6 in the word form.
      const uint8_t expect[6] = {0x01, 0x07, 0x0A, 0x00, 0x34, 0x12};
      EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(frame), b.begin() + long(frame) + 6),
                std::vector<uint8_t>(expect, expect + 6));
    } else {
      EXPECT_EQ(rd_u16(b.data() + frame), 1);
      EXPECT_EQ(rd_u16(b.data() + frame + 2), 7);
      EXPECT_EQ(rd_u16(b.data() + frame + 4), 10);
      EXPECT_EQ(rd_u16(b.data() + frame + 6), 0x1234);
    }
    // The frame record takes 16 bytes in both forms.
    EXPECT_EQ(l.db0, frame + 16);
  }
}

TEST(BalWriter, LaysOutTheBitmapTableAndBitmaps) {
  for (int version : {0, 1}) {
    SCOPED_TRACE(version);
    BalBitmap indexed = BalBitmap::Indexed(3, 2, {1, 2, 3, 4, 5, 6}, {9, 8, 7, 0});
    indexed.x = -1;
    indexed.flags = 0x30;
    BalWriter w;
    w.Db0Version(version).Bitmap(indexed).Bitmap(BalBitmap::None()).Bitmap(BalBitmap::Alpha(1, 1, {1, 2, 3, 4}));
    std::vector<uint8_t> b = w.Build();
    const auto& l = w.LastLayout();
    const uint32_t entry = version == 0 ? 16 : 32;
    EXPECT_EQ(text(b, l.db0, 4), "DB0" + std::to_string(version));
    EXPECT_EQ(rd_i32(b.data() + l.db0 + 8), 3);
    EXPECT_EQ(l.table, l.db0 + 16);
    EXPECT_EQ(l.entry_size, entry);
    // Counted from the section start, the data begins at 16 + 4 * 16 = 80 in version 0 and at 16 +
    // 4 * 32 = 144 in version 1.
    const uint32_t data = l.table + 4 * entry;  // three entries and the terminator
    EXPECT_EQ(l.bitmap[0], data);

    const uint8_t* e0 = b.data() + l.table;
    EXPECT_EQ(rd_i16(e0), -1);
    EXPECT_EQ(rd_u16(e0 + 4), 1);
    EXPECT_EQ(rd_u16(e0 + 10), 0x30);
    EXPECT_EQ(rd_u32(e0 + 12), data - l.db0);  // offsets count from the section
    const uint8_t* e1 = e0 + entry;
    EXPECT_EQ(rd_u16(e1 + 4), 0);
    const uint8_t* terminator = e0 + 3 * entry;
    // The terminator holds the end of the data, which is also the end of the file.
    EXPECT_EQ(rd_u32(terminator + 12), l.data_end - l.db0);
    EXPECT_EQ(l.data_end, b.size());

    // 8-bit: file header, info header, a full colour table, rows bottom-up padded to 4.
    const uint8_t* bmp = b.data() + l.bitmap[0];
    EXPECT_EQ(text(b, l.bitmap[0], 2), "BM");
    EXPECT_EQ(rd_u32(bmp + 10), 14u + 40 + 1024);
    // Two rows of 3 pixels, padded to 4 bytes each, give the final 8. The table is 1024 bytes
    // although only one colour was given.
    EXPECT_EQ(rd_u32(bmp + 2), 14u + 40 + 1024 + 8);
    EXPECT_EQ(rd_i32(bmp + 14 + 4), 3);
    EXPECT_EQ(rd_u16(bmp + 14 + 14), 8);
    EXPECT_EQ(bmp[14 + 40 + 0], 9);
    const uint8_t* rows = bmp + 14 + 40 + 1024;
    const uint8_t expect[8] = {4, 5, 6, 0, 1, 2, 3, 0};
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8), std::vector<uint8_t>(expect, expect + 8));
    // The entry without a bitmap takes no bytes; the 32-bit bitmap carries 12 bytes of masks.
    EXPECT_EQ(l.bitmap[1], l.bitmap[2]);
    const uint8_t* alpha = b.data() + l.bitmap[2];
    EXPECT_EQ(rd_u16(alpha + 14 + 14), 32);
    EXPECT_EQ(rd_u32(alpha + 14 + 32), 12u);
    EXPECT_EQ(rd_u32(alpha + 14 + 40), 0x00FF0000u);
    // The pixel follows the masks, and its fourth byte is the last value passed to Alpha.
    EXPECT_EQ(alpha[14 + 40 + 12 + 3], 4);
  }
}
