/*
 * Builds small MBF files with and without a base picture and walks the bytes with a running
 * position, comparing it with the offsets that LastLayout reports after Build. The walk starts
 * behind a 32-byte header, passes the name entries and ends at the last record.
 */
#include "tools/formats/mbf_writer.h"

#include <gtest/gtest.h>

#include "platform/le.h"

using namespace platform;
using tools::MbfWriter;

TEST(MbfWriter, LaysOutHeaderNameTableAndRecords) {
  const std::vector<uint8_t> base(20, 0xBA), one(10, 0x01), two(7, 0x02);
  for (bool with_base : {false, true}) {
    SCOPED_TRACE(with_base);
    MbfWriter w;
    if (with_base) w.Base(base, "bg");
    w.Add("メイン", one).Add("x", two);
    std::vector<uint8_t> b = w.Build();
    const auto& l = w.LastLayout();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MBF0");
    EXPECT_EQ(rd_i32(b.data() + 4), 2);
    EXPECT_EQ(rd_u32(b.data() + 12), with_base ? 1u : 0u);
    EXPECT_EQ(rd_u32(b.data() + 16), b.size());  // the size field defaults to the length

    // Entry: L, one unread byte, the name and its NUL; the next entry L bytes on.
    ASSERT_EQ(l.name_entry.size(), with_base ? 3u : 2u);
    size_t pos = 32;
    std::vector<std::string> names = {"メイン", "x"};
    if (with_base) names.insert(names.begin(), "bg");
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(l.name_entry[i], pos);
      // L counts itself, the unread byte and the NUL besides the name: 4 for "x", 5 for "bg".
      EXPECT_EQ(b[pos], names[i].size() + 3);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + pos + 2)), names[i]);
      pos += b[pos];
    }
    EXPECT_EQ(rd_u32(b.data() + 8), pos);  // header and name table together
    // The base comes first among the names and the stored pictures, but l.record holds just the
    // two added records.
    if (with_base) {
      EXPECT_EQ(l.base_record, pos);
      pos += base.size();
    }
    ASSERT_EQ(l.record.size(), 2u);
    EXPECT_EQ(l.record[0], pos);
    EXPECT_EQ(b[pos], 0x01);
    EXPECT_EQ(l.record[1], pos + one.size());
    EXPECT_EQ(b.size(), pos + one.size() + two.size());
  }
  MbfWriter lazy;
  lazy.Add("a", one).SizeField(0x480000);
  std::vector<uint8_t> b = lazy.Build();
  EXPECT_EQ(rd_u32(b.data() + 16), 0x480000u);
}
