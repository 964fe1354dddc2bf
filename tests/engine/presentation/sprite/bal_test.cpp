/*
 * Checks the sprite file reader and the animation object that refers to such a file. Most tests
 * build a file in memory with BalWriter, sometimes damage chosen bytes, store it behind a prefix
 * and pass the open handle to TBal::LoadFromHandle. That call fills Anm with patterns and
 * animations and Dbl with bitmaps, and a section that cannot be read is replaced by its default
 * while the other stays usable. The last tests need no file: they check how SOANM splits a name
 * and how it shares a TBal by reference count.
 */
#include "engine/presentation/sprite/bal.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/presentation/sprite/soanm.h"
#include "platform/file.h"
#include "platform/le.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bal_writer.h"

using testing_support::TempDir;
using tools::BalBitmap;
using tools::BalCell;
using tools::bal_frame;
using tools::BalFrame;
using tools::BalWriter;

namespace {

// The sprite file lies at this offset of its file, as an archive entry does.
constexpr size_t kPrefix = 100;

// LoadFromHandle sets the caller's handle to -1, so a copy of the number is needed to ask the
// system about the descriptor afterwards.
struct Opened {
  int handle = -1;
  int fd = -1;  // the number, to check afterwards that it was closed
};

// Puts the sprite file behind filler bytes and leaves the handle at its start. A reader that
// counted offsets from the start of the real file would land 100 bytes too early.
Opened open_at(const TempDir& dir, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> file(kPrefix, 0xEE);
  file.insert(file.end(), bytes.begin(), bytes.end());
  std::string path = dir.File("sprite.bal");
  EXPECT_TRUE(platform::write_whole_file(path, file.data(), file.size()));
  Opened o;
  o.handle = o.fd = platform::file_open_read(path);
  EXPECT_GE(o.handle, 0);
  platform::file_seek(o.handle, kPrefix, SEEK_SET);
  return o;
}

// On a closed number fcntl fails with EBADF. Ask before anything else is opened, since the system
// hands out the lowest free number again.
bool descriptor_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

std::vector<uint8_t> grey_palette() {
  std::vector<uint8_t> p;
  // The colour bytes differ within an entry, so a mixed-up order shows: entry 5 is 5, 6, 7, 0. At
  // the end they wrap, and entry 255 is 255, 0, 1, 0.
  for (int i = 0; i < 256; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0});
  return p;
}

// Two patterns and two animations, so that a wrong record size shows in the second one.
BalWriter two_of_each() {
  BalWriter w;
  BalFrame f = bal_frame(1, 7, 10);
  for (int e = 0; e < 5; ++e) f.extra[e] = uint16_t(100 + e);
  w.Pattern("first", {{5, -3, 7, 0}, {2, 1, 2, 0}})
      .Pattern("second", {{9, 4, -4, 0}})
      .Animation("run", {f, bal_frame(3, 0, 0)})
      .Animation("Idle", {bal_frame(0, 0, 1)});
  w.Bitmap(BalBitmap::Indexed(1, 1, {1}, grey_palette()));
  return w;
}

}  // namespace

// Frames carry three extra values below version 3 and five from there on. Version 7 reads like
// version 4, so a higher number is not refused.
TEST(Anm, VersionsReadTheirRecordLayouts) {
  struct Case {
    int version;
    int extras;  // frame values read after the wait
  } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 5}, {4, 5}, {7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    Opened o = open_at(dir, two_of_each().AnmVersion(c.version).Build());
    TBal bal;
    ASSERT_TRUE(bal.LoadFromHandle(o.handle));
    const TAnm& anm = *bal.Anm;
    EXPECT_EQ(anm.Version, c.version);
    ASSERT_EQ(anm.GetPatternCount(), 2);
    ASSERT_EQ(anm.GetAnimationCount(), 2);
    EXPECT_STREQ(anm.GetPatternName(0), "first");
    EXPECT_STREQ(anm.GetPatternName(1), "second");
    EXPECT_STREQ(anm.GetAnimationName(1), "Idle");
    ASSERT_EQ(anm.GetCellCount(0), 2);
    EXPECT_EQ(anm.GetCell(0, 0)->Bitmap, 5);  // stored as 00 05 in versions 0 and 1
    EXPECT_EQ(anm.GetCell(0, 0)->X, -3);
    EXPECT_EQ(anm.GetCell(0, 0)->Y, 7);
    // Pattern 1 is found only if the size of pattern 0 with its two cells was worked out correctly
    // for this version.
    EXPECT_EQ(anm.GetCell(1, 0)->Bitmap, 9);
    EXPECT_EQ(anm.GetCell(1, 0)->Y, -4);
    const TAnmFrame* f = anm.GetFrame(0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Command, 1);
    EXPECT_EQ(f->Argument, 7);
    EXPECT_EQ(f->Wait, 10);
    // Values that the version lacks stay 0: version 2 gives 100, 101, 102, 0, 0.
    for (int e = 0; e < 5; ++e) EXPECT_EQ(f->Extra[e], e < c.extras ? 100 + e : 0) << e;
    EXPECT_EQ(anm.GetFrame(0, 1)->Command, 3);
    EXPECT_EQ(anm.GetFrame(1, 0)->Wait, 1);
    // These lookups ignore case, and an unknown name gives -1.
    EXPECT_EQ(bal.FindAnimation("idle"), 1);
    EXPECT_EQ(bal.FindPattern("SECOND"), 1);
    EXPECT_EQ(bal.FindPattern("third"), -1);
  }
}

TEST(Anm, OldFramesReadByteFields) {
  // A version 2 frame 01 07 0A 00 is command 1, argument 7, wait 10.
  TempDir dir;
  BalWriter w;
  w.AnmVersion(2).Animation("a", {bal_frame(0, 0, 0)});
  std::vector<uint8_t> bytes = w.Build();
  // With no patterns in the file, the animation record follows the section header directly, and
  // its first frame comes right after the animation header. LastLayout describes the latest Build,
  // so it is asked afterwards.
  const size_t frame_at = w.LastLayout().anm + TAnm::kHeaderSize + TAnm::kAnimationHeaderSize;
  const uint8_t raw[4] = {0x01, 0x07, 0x0A, 0x00};
  // The frame was written as zeros, so the values read back can come only from these hand-made
  // bytes, not from a mistake that writer and reader share.
  std::memcpy(bytes.data() + frame_at, raw, 4);
  Opened o = open_at(dir, bytes);
  TBal bal;
  ASSERT_TRUE(bal.LoadFromHandle(o.handle));
  const TAnmFrame* f = bal.Anm->GetFrame(0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Command, 1);
  EXPECT_EQ(f->Argument, 7);
  EXPECT_EQ(f->Wait, 10);
}

TEST(Anm, AccessorsTreatOutOfRangeAsAbsent) {
  // A fresh table is not empty: it holds one pattern without cells and one animation with one
  // frame. Index 0 is therefore valid for both.
  TAnm anm;
  EXPECT_EQ(anm.GetFrame(1, 0), nullptr);
  EXPECT_EQ(anm.GetFrame(-1, 0), nullptr);
  EXPECT_EQ(anm.GetFrame(0, 1), nullptr);
  EXPECT_EQ(anm.GetCell(0, 0), nullptr);  // the default pattern has no cells
  EXPECT_EQ(anm.GetFrameCount(5), 0);
  EXPECT_EQ(anm.GetCellCount(-1), 0);
  EXPECT_EQ(anm.GetPatternName(1), nullptr);
  // The defaults of a fresh table.
  EXPECT_STREQ(anm.GetAnimationName(0), "Untitled0");
  EXPECT_STREQ(anm.GetPatternName(0), "0");
  const TAnmFrame* f = anm.GetFrame(0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Command, 0);
  EXPECT_EQ(f->Wait, 1);
  EXPECT_EQ(f->Extra[0], 4096);
  EXPECT_EQ(f->Extra[1], 4096);
  EXPECT_EQ(f->Extra[2], 0);
}

TEST(Dbl, VersionsReadEntriesAndBitmaps) {
  for (int version : {0, 1, 2, 5}) {
    SCOPED_TRACE(version);
    TempDir dir;
    BalWriter w;
    w.Db0Version(version);
    BalBitmap indexed = BalBitmap::Indexed(3, 2, {1, 2, 3, 4, 5, 6}, grey_palette());
    indexed.x = -4;
    indexed.y = 6;
    indexed.flags = 0x30;
    BalBitmap alpha = BalBitmap::Alpha(2, 1, {10, 20, 30, 255, 40, 50, 60, 128});
    // The entry without a bitmap sits in the middle, so reading the last one also shows that the
    // gap does not shift what follows.
    w.Bitmap(indexed).Bitmap(BalBitmap::None()).Bitmap(alpha);
    Opened o = open_at(dir, w.Build());
    TBal bal;
    ASSERT_TRUE(bal.LoadFromHandle(o.handle));
    const TDBL& dbl = *bal.Dbl;
    EXPECT_FALSE(dbl.Empty);
    EXPECT_EQ(dbl.Version, version);
    EXPECT_EQ(dbl.Count, 3);

    const TDBLEntry* e = dbl.GetEntry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->X, -4);
    EXPECT_EQ(e->Y, 6);
    EXPECT_TRUE(e->Opaque());
    EXPECT_EQ(dbl.GetInfo(0).biWidth, 3);
    EXPECT_EQ(dbl.GetInfo(0).biBitCount, 8);
    ASSERT_NE(dbl.GetColors(0), nullptr);
    EXPECT_EQ(dbl.GetColors(0)[4 * 5 + 1], 6);  // green of entry 5
    // Rows are bottom-up and padded to 4 bytes: the stored first row is the picture's last.
    const uint8_t* bits = dbl.GetBits(0);
    ASSERT_NE(bits, nullptr);
    // The rows 1 2 3 and 4 5 6 are stored as 4 5 6 and a padding byte, then 1 2 3 and another.
    EXPECT_EQ(bits[0], 4);
    EXPECT_EQ(bits[4], 1);

    // An entry without a bitmap is there, but has no bits.
    ASSERT_NE(dbl.GetEntry(1), nullptr);
    EXPECT_EQ(dbl.GetEntry(1)->HasBitmap, 0);
    EXPECT_EQ(dbl.GetBits(1), nullptr);
    EXPECT_EQ(dbl.GetColors(1), nullptr);
    EXPECT_EQ(dbl.GetInfo(1).biSize, 0u);

    const uint8_t* abits = dbl.GetBits(2);
    ASSERT_NE(abits, nullptr);
    EXPECT_EQ(abits - dbl.GetColors(2), 12);  // biClrUsed bytes of masks
    // A pixel takes 4 bytes here, so byte 4 opens the second pixel and byte 7 is its alpha.
    EXPECT_EQ(abits[4], 40);
    EXPECT_EQ(abits[7], 128);
    EXPECT_EQ(dbl.GetEntry(3), nullptr);  // the terminator is not an entry
  }
}

// An 8-bit bitmap has a table of 256 entries of 4 bytes, 1024 in all, even when biClrUsed says 16,
// which would otherwise mean 64 bytes. For a 32-bit bitmap biClrUsed is taken as a number of
// bytes, so 12 puts the pixels 12 bytes further on.
TEST(Dbl, ColourTableSizeDoesNotFollowClrUsed) {
  struct Case {
    const char* name;
    int bits;
    uint32_t clr_used;
    ptrdiff_t table;  // bytes from the colour table to the pixels
  } cases[] = {
      {"8-bit, 16 colours", 8, 16, 1024},
      {"8-bit, 0 colours", 8, 0, 1024},
      {"32-bit, 12 bytes of masks", 32, 12, 12},
      {"32-bit, no masks", 32, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BalBitmap b = c.bits == 8 ? BalBitmap::Indexed(2, 1, {7, 9}, grey_palette())
                              : BalBitmap::Alpha(2, 1, {7, 1, 1, 1, 9, 1, 1, 1});
    b.clr_used = c.clr_used;
    b.info_size = 44;  // the colour table starts after biSize bytes, not after 40
    BalWriter w;
    w.Bitmap(b);
    Opened o = open_at(dir, w.Build());
    TBal bal;
    ASSERT_TRUE(bal.LoadFromHandle(o.handle));
    const TDBL& dbl = *bal.Dbl;
    ASSERT_NE(dbl.GetBits(0), nullptr);
    // A 14-byte file header comes first, then the 44 bytes of info header set above.
    EXPECT_EQ(dbl.GetColors(0) - dbl.Bitmaps.data(), 14 + 44);
    EXPECT_EQ(dbl.GetBits(0) - dbl.GetColors(0), c.table);
    EXPECT_EQ(dbl.GetBits(0)[0], 7);
    EXPECT_EQ(dbl.GetBits(0)[c.bits == 8 ? 1 : 4], 9);
  }
}

TEST(Bal, BadSectionKeepsTheOtherAndClosesTheHandleOnce) {
  struct Case {
    const char* name;
    // Changes the finished bytes in place, with offsets that count from the start of the sprite
    // file. The file header holds the ANM offset at byte 8 and the DB0 offset at byte 16.
    std::function<void(std::vector<uint8_t>&, const BalWriter::Layout&)> damage;
    bool loads;
    bool anm_default;
    bool dbl_empty;
  } cases[] = {
      {"good", [](auto&, auto&) {}, true, false, false},
      {"bad ANM magic", [](auto& b, auto& l) { b[l.anm] = 'X'; }, true, true, false},
      {"bad DB0 magic", [](auto& b, auto& l) { b[l.db0 + 1] = 'X'; }, true, false, true},
      {"ANM offset at the header", [](auto& b, auto&) { platform::wr_u32(b.data() + 8, 0); }, true, true, false},
      {"DB0 offset past the end", [](auto& b, auto&) { platform::wr_u32(b.data() + 16, 0x7FFFFFF0); }, true, false, true},
      {"bad BAL0 magic", [](auto& b, auto&) { b[3] = '1'; }, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BalWriter w = two_of_each();
    std::vector<uint8_t> bytes = w.Build();
    c.damage(bytes, w.LastLayout());
    Opened o = open_at(dir, bytes);
    TBal bal;
    EXPECT_TRUE(bal.PatternNames.empty());
    EXPECT_EQ(bal.LoadFromHandle(o.handle), c.loads);
    // The reader takes over the handle even when it refuses the file, so the caller must not close
    // it again.
    EXPECT_EQ(o.handle, -1);
    EXPECT_TRUE(descriptor_closed(o.fd));
    EXPECT_EQ(bal.Dbl->Empty, c.dbl_empty);
    EXPECT_EQ(bal.Dbl->GetEntry(0) == nullptr, c.dbl_empty);
    if (c.anm_default) {
      EXPECT_EQ(bal.Anm->GetAnimationCount(), 1);
      EXPECT_STREQ(bal.Anm->GetAnimationName(0), "Untitled0");
    } else {
      EXPECT_EQ(bal.Anm->GetAnimationCount(), 2);
    }
    // The name lists are filled from the table in use, so after damage to ANM the default name can
    // be looked up. A refused file leaves the list empty, although Anm still holds its default
    // animation.
    if (c.loads) {
      EXPECT_EQ(bal.PatternCount, bal.Anm->GetPatternCount());
      EXPECT_EQ(bal.AnimationNames.size(), size_t(bal.Anm->GetAnimationCount()));
      EXPECT_EQ(bal.FindAnimation(c.anm_default ? "UNTITLED0" : "RUN"), 0);
    } else {
      EXPECT_TRUE(bal.AnimationNames.empty());
    }
  }
}

// Damage is met at three levels. An impossible bitmap count or block end refuses the whole DB0
// section, a bad field of one bitmap makes just that entry absent, and a pattern or cell count
// beyond the section puts the default table in place of ANM. The load itself succeeds in all these
// cases.
TEST(Bal, MalformedFieldsAreRefusedOrCountAsAbsent) {
  using platform::wr_i32;
  using platform::wr_u16;
  using platform::wr_u32;
  // Bitmaps 0 and 1 are 8-bit 4 x 2, 2 is 32-bit 2 x 2; each case damages one field.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const BalWriter::Layout&)> damage;
    bool dbl_loads;
    bool absent[3];
    bool anm_loads = true;
  };
  // Skips the 14-byte file header, so the cases add offsets within the standard info header: 4 for
  // the width, 8 for the height, 14 for the bit count, 32 for biClrUsed.
  auto info = [](const BalWriter::Layout& l, int i) { return l.bitmap[size_t(i)] + 14; };
  // With three bitmaps, entry 3 is the terminator. Byte 12 of an entry holds its data offset,
  // counted from the start of the section.
  auto entry = [](const BalWriter::Layout& l, int i) { return l.table + uint32_t(i) * l.entry_size; };
  // An info size of 39 is one below the 40-byte minimum. Bitmap 2 is the last, so a third row of 8
  // bytes passes the end of the data. A bit count of 24 is accepted, and that entry keeps its
  // bits.
  const Case cases[] = {
      {"count 4096", [](auto& b, auto& l) { wr_i32(b.data() + l.db0 + 8, 4096); }, false, {}},
      {"count -1", [](auto& b, auto& l) { wr_i32(b.data() + l.db0 + 8, -1); }, false, {}},
      {"terminator before the data",
       [&](auto& b, auto& l) { wr_u32(b.data() + entry(l, 3) + 12, 20); }, false, {}},
      {"terminator past the file",
       [&](auto& b, auto& l) { wr_u32(b.data() + entry(l, 3) + 12, 0xFFFFFFF0u); }, false, {}},
      {"section cut in the table", [](auto& b, auto& l) { b.resize(l.table + 8); }, false, {}},
      {"bitmap data cut short", [](auto& b, auto& l) { b.resize(l.data_end - 1); }, false, {}},
      {"offset inside the table", [&](auto& b, auto& l) { wr_u32(b.data() + entry(l, 1) + 12, 16); }, true,
       {false, true, false}},
      {"offset past the block",
       [&](auto& b, auto& l) { wr_u32(b.data() + entry(l, 0) + 12, l.data_end - l.db0 - 20); }, true,
       {true, false, false}},
      {"info size 39", [&](auto& b, auto& l) { wr_u32(b.data() + info(l, 0), 39); }, true, {true, false, false}},
      {"info size past the block", [&](auto& b, auto& l) { wr_u32(b.data() + info(l, 2), 0x7FFFFFFF); }, true,
       {false, false, true}},
      {"width 0", [&](auto& b, auto& l) { wr_i32(b.data() + info(l, 1) + 4, 0); }, true, {false, true, false}},
      {"top-down height", [&](auto& b, auto& l) { wr_i32(b.data() + info(l, 1) + 8, -2); }, true,
       {false, true, false}},
      {"rows past the block", [&](auto& b, auto& l) { wr_i32(b.data() + info(l, 2) + 8, 3); }, true,
       {false, false, true}},
      {"masks past the block", [&](auto& b, auto& l) { wr_u32(b.data() + info(l, 2) + 32, 0xFFFFFFF0u); }, true,
       {false, false, true}},
      {"24-bit bitmap keeps its header", [&](auto& b, auto& l) { wr_u16(b.data() + info(l, 0) + 14, 24); }, true,
       {false, false, false}},
      {"pattern count past the section", [](auto& b, auto& l) { wr_u16(b.data() + l.anm + 10, 60000); }, true,
       {}, false},
      {"cell count past the section", [](auto& b, auto& l) { wr_u16(b.data() + l.anm + 12 + 2, 60000); }, true,
       {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BalWriter w;
    w.Pattern("p", {{0, 0, 0, 0}}).Animation("a", {bal_frame(1, 0, 1)});
    w.Bitmap(BalBitmap::Indexed(4, 2, std::vector<uint8_t>(8, 1), grey_palette()))
        .Bitmap(BalBitmap::Indexed(4, 2, std::vector<uint8_t>(8, 2), grey_palette()))
        .Bitmap(BalBitmap::Alpha(2, 2, std::vector<uint8_t>(16, 3)));
    std::vector<uint8_t> bytes = w.Build();
    c.damage(bytes, w.LastLayout());
    Opened o = open_at(dir, bytes);
    TBal bal;
    EXPECT_TRUE(bal.LoadFromHandle(o.handle));
    EXPECT_EQ(o.handle, -1);
    EXPECT_EQ(!bal.Dbl->Empty, c.dbl_loads);
    // The default table has one animation too, so the count alone would not show that the section
    // was really read.
    EXPECT_EQ(bal.Anm->GetAnimationCount() == 1 && bal.AnimationNames[0] == "a", c.anm_loads);
    if (!c.dbl_loads) continue;
    for (int i = 0; i < 3; ++i) {
      // The neighbours are checked as well, since only the damaged bitmap may go missing.
      EXPECT_EQ(bal.Dbl->GetEntry(i) == nullptr, c.absent[i]) << i;
      EXPECT_EQ(bal.Dbl->GetBits(i) == nullptr, c.absent[i]) << i;
    }
  }
}

TEST(Bal, NamesWithoutNulAreCutAtTheirField) {
  TempDir dir;
  BalWriter w;
  w.Pattern("p", {}).Animation("a", {});
  std::vector<uint8_t> bytes = w.Build();
  const size_t pattern_name = w.LastLayout().anm + TAnm::kHeaderSize + TAnm::kRecName;
  // Overwrites the whole 28-byte name field, its NUL included, so a reader that looked for the end
  // of the string would run on into the next field.
  std::memset(bytes.data() + pattern_name, 'N', 28);
  Opened o = open_at(dir, bytes);
  TBal bal;
  ASSERT_TRUE(bal.LoadFromHandle(o.handle));
  EXPECT_EQ(bal.PatternNames[0], std::string(28, 'N'));
  EXPECT_EQ(bal.AnimationNames[0], "a");  // the next record was found where it belongs
}

TEST(Soanm, NamesSplitAtTheFirstDot) {
  // Only the first dot splits: A.B.C gives A and B.C. Without a dot the whole name is the
  // animation's and BalName stays empty, and a dot at either end leaves that side empty.
  struct Case {
    const char* name;
    const char* bal;
    const char* anim;
  } cases[] = {{"A.B", "A", "B"}, {"A.B.C", "A", "B.C"}, {"walk", "", "walk"}, {".x", "", "x"}, {"y.", "y", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SOANM a;
    a.SetName(c.name);
    EXPECT_EQ(a.FullName, c.name);
    EXPECT_EQ(a.BalName, c.bal);
    EXPECT_EQ(a.AnimName, c.anim);
  }
  SOANM fresh;
  EXPECT_EQ(fresh.FullName, "0");
  EXPECT_EQ(fresh.AnimName, "0");
  EXPECT_EQ(fresh.BalName, "");
  EXPECT_EQ(fresh.Step, 0);
  EXPECT_EQ(fresh.Shown, nullptr);
}

TEST(Soanm, HoldsOneReferenceToItsSpriteFile) {
  // A new TBal starts with one reference, which belongs to its creator.
  TBal* first = new TBal;
  TBal* second = new TBal;
  {
    SOANM a;
    a.SetBal(first);
    EXPECT_EQ(first->RefCount, 2);
    a.SetBal(second);  // rebinding gives the first one back
    EXPECT_EQ(first->RefCount, 1);
    EXPECT_EQ(second->RefCount, 2);
    // Setting the same file again must not count it twice.
    a.SetBal(second);
    EXPECT_EQ(second->RefCount, 2);
  }
  EXPECT_EQ(second->RefCount, 1);
  {
    // The animation outlives its creator's reference and deletes the file at its end
    // (the leak checker sees it otherwise).
    SOANM a;
    a.SetBal(second);
    // The creator gives up its reference, taking the count from 2 to 1, so the destructor of a
    // drops the last one. The pointer second must not be used after this block.
    second->Release();
    EXPECT_EQ(second->RefCount, 1);
  }
  // The rebinding gave back the other reference, so this drops the last one and deletes the file.
  first->Release();
}
