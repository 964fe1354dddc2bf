/*
 * Builds WSM files in memory and checks that the header, track table, file table and sounds follow
 * each other in that order. Tracks refer to sounds by the index AddSound returned, so a sound is
 * added before the tracks that use it. Records are copied into the sonaru types, so the fields are
 * read through the format's own accessors.
 */
#include "tools/formats/wsm_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/le.h"
#include "sound/wsm_format.h"

using namespace tools;
using namespace sonaru;
using platform::rd_i32;
using platform::rd_u32;

TEST(WsmWriter, LaysOutTheTablesAndTheSounds) {
  WsmWriter w;
  const std::vector<uint8_t> a(100, 0xAA), b(37, 0xBB);
  const int ia = w.AddSound(a);
  const int ib = w.AddSound(b);
  w.AddTrack("BGM01", "First", {{ib, 99}});
  w.AddTrack("BGM02", "Second", {{ia, 1}, {ib, 3}});
  const std::vector<uint8_t> f = w.Build();
  const WsmWriter::Layout& l = w.LastLayout();

  EXPECT_EQ(rd_u32(f.data() + kWsmHeaderTrackCount), 2u);
  EXPECT_EQ(rd_u32(f.data() + kWsmHeaderFileCount), 2u);
  EXPECT_EQ(l.track_table, kWsmHeaderBytes);
  EXPECT_EQ(l.file_table, kWsmHeaderBytes + 2 * kWsmTrackBytes);
  EXPECT_EQ(l.sound[0], l.file_table + 2 * kWsmFileEntryBytes);
  EXPECT_EQ(f.size(), l.sound[1] + b.size());
  EXPECT_EQ(std::memcmp(f.data() + l.sound[1], b.data(), b.size()), 0);

  WSMTrack t;
  std::memcpy(t.bytes, f.data() + l.track[1], kWsmTrackBytes);
  EXPECT_STREQ(reinterpret_cast<const char*>(t.Label()), "BGM02");
  EXPECT_STREQ(reinterpret_cast<const char*>(t.Name()), "Second");
  EXPECT_EQ(t.SegmentCount(), 2);
  // Segment 0 is sound ia and segment 1 is ib with repeat 3; the track record also carries each
  // sound's offset and length, as the file table does.
  EXPECT_EQ(t.SegmentFile(0), ia);
  EXPECT_EQ(t.SegmentRepeat(1), 3);
  EXPECT_EQ(uint32_t(t.SegmentOffset(1)), l.sound[1]);
  EXPECT_EQ(t.SegmentLength(1), int32_t(b.size()));

  WSMFileEntry e;
  std::memcpy(e.bytes, f.data() + l.file_entry[1], kWsmFileEntryBytes);
  EXPECT_EQ(uint32_t(e.Offset()), l.sound[1]);
  EXPECT_EQ(e.Length(), int32_t(b.size()));
}

TEST(WsmWriter, MoreThanEightSegmentsKeepTheirCount) {
  WsmWriter w;
  const int s = w.AddSound({1, 2, 3});
  w.AddTrack("L", "N", std::vector<WsmWriter::Segment>(9, {s, 1}));
  const std::vector<uint8_t> f = w.Build();
  EXPECT_EQ(rd_i32(f.data() + w.LastLayout().track[0] + kWsmTrackSegmentCount), 9);
  // The nine segments add nothing to the size: one track record, one file entry and the sound's 3
  // bytes.
  EXPECT_EQ(f.size(), kWsmHeaderBytes + kWsmTrackBytes + kWsmFileEntryBytes + 3);
}
