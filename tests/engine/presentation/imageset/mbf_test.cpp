#include "engine/presentation/imageset/mbf.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/compositor/dib_box.h"
#include "platform/file.h"
#include "platform/le.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

using testing_support::TempDir;
using tools::BitmapWriter;
using tools::MbfWriter;

namespace {

// The set lies at this offset of its file, as an archive entry does.
constexpr size_t kPrefix = 64;

// A picture that tells which one it is: width and the first pixel's blue are its number,
// its position (number, -number).
std::vector<uint8_t> picture(int n, bool compressed = false) {
  BitmapWriter w(n, 2, 24);
  w.SetPixel(0, 0, {uint8_t(n), 1, 2});
  w.Position(int16_t(n), int16_t(-n));
  return compressed ? w.BuildBC() : w.BuildBM();
}

bool descriptor_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

struct SetFile {
  TempDir dir;
  std::string path = dir.File("set.mbf");
  int fd = -1;

  // Writes the set after kPrefix bytes and opens it there.
  int Open(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> file(kPrefix, 0xEE);
    file.insert(file.end(), bytes.begin(), bytes.end());
    EXPECT_TRUE(platform::write_whole_file(path, file.data(), file.size()));
    fd = platform::file_open_read(path);
    EXPECT_GE(fd, 0);
    platform::file_seek(fd, kPrefix, SEEK_SET);
    return fd;
  }
};

MbfWriter numbered(int count, bool base = false) {
  MbfWriter w;
  if (base) w.Base(picture(40), "base");
  for (int i = 1; i <= count; ++i) w.Add("u" + std::to_string(i), picture(i, i % 2 == 0));
  return w;
}

std::vector<int32_t> slots(const TMBF& set) { return {set.Recent, set.Recent + TMBF::kSlots}; }

}  // namespace

TEST(MBF, EagerSetWithBaseNamesItsUnits) {
  SetFile f;
  MbfWriter w = numbered(2, true);
  w.Add("メイン", picture(3));
  int handle = f.Open(w.Build());
  TMBF set;
  set.Load(f.path, handle);
  EXPECT_EQ(handle, -1);
  EXPECT_TRUE(descriptor_closed(f.fd));
  EXPECT_FALSE(set.Lazy);
  EXPECT_EQ(set.Path, f.path);
  ASSERT_EQ(set.GetCount(), 3);
  // The base takes the first name-table entry but no name.
  ASSERT_NE(set.Base, nullptr);
  EXPECT_EQ(set.Base->Width, 40);
  EXPECT_EQ(set.Base->Name, "");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TDIBUnit* u = set.GetUnit(i);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Width, i + 1);  // BM and BC records alternate; both step to the next
    EXPECT_EQ(u->X, i + 1);
    EXPECT_EQ(u->Y, -(i + 1));
    EXPECT_EQ(TDIBBox::PixelAddress(u, 0, 0)[0], i + 1);
    EXPECT_EQ(u->Name, set.Entries[size_t(i)].Name);
  }
  EXPECT_EQ(set.GetUnit(1)->Name, "u2");
  EXPECT_EQ(set.GetUnit(-1), nullptr);
  EXPECT_EQ(set.GetUnit(3), nullptr);
  EXPECT_EQ(set.FindUnit("メイン"), set.GetUnit(2));
  EXPECT_EQ(set.FindUnit("U1"), nullptr);  // names compare exactly
  EXPECT_EQ(set.FindUnit("u1"), set.GetUnit(0));
  EXPECT_EQ(set.FindUnit(""), nullptr);
}

TEST(MBF, SizeFieldDecidesLazyLoading) {
  struct Case {
    uint32_t size;
    bool whole;
    bool lazy;
  } cases[] = {{0x480000, false, true}, {0x47FFFF, false, false}, {0xFFFFFFFF, false, true},
               {0x480000, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.size << " whole " << c.whole);
    SetFile f;
    MbfWriter w = numbered(2, true);
    int handle = f.Open(w.SizeField(c.size).Build());
    TMBF set;
    set.Whole = c.whole;
    set.Load(f.path, handle);
    EXPECT_EQ(set.Lazy, c.lazy);
    EXPECT_EQ(handle, -1);
    ASSERT_EQ(set.GetCount(), 2);
    ASSERT_NE(set.Base, nullptr);  // loaded at once either way
    EXPECT_EQ(set.Base->Width, 40);
    EXPECT_EQ(set.Entries[1].Unit == nullptr, c.lazy);
    // Lazy units come from the file at Path, at the record's absolute offset.
    ASSERT_NE(set.GetUnit(1), nullptr);
    EXPECT_EQ(set.GetUnit(1)->Width, 2);
    EXPECT_EQ(set.GetUnit(1)->Name, "u2");
    EXPECT_EQ(set.Entries[0].Offset, int64_t(kPrefix + w.LastLayout().record[0]));
    EXPECT_EQ(set.Entries[1].Offset, int64_t(kPrefix + w.LastLayout().record[1]));
  }
}

TEST(MBF, LazyCacheKeepsFourUnitsInItsSlotOrder) {
  SetFile f;
  int handle = f.Open(numbered(6).SizeField(0x480000).Build());
  TMBF set;
  set.Load(f.path, handle);
  ASSERT_TRUE(set.Lazy);
  EXPECT_EQ(slots(set), (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(set.CachedCount, 0);

  struct Step {
    int fetch;
    std::vector<int32_t> slots;
    std::vector<int> loaded;  // entries holding a unit afterwards
  } steps[] = {
      {0, {0, -1, -1, -1}, {0}},
      {1, {0, 1, -1, -1}, {0, 1}},
      {2, {0, 1, 2, -1}, {0, 1, 2}},
      {3, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {4, {0, 1, 2, 4}, {0, 1, 2, 4}},  // the newest unit took the last slot: 3 is gone
      {4, {4, 1, 2, 0}, {0, 1, 2, 4}},  // used again: exchanged with the front
      {5, {4, 1, 2, 5}, {1, 2, 4, 5}},  // the last slot's unit goes, whatever its age
      {2, {2, 1, 4, 5}, {1, 2, 4, 5}},
      {3, {2, 1, 4, 3}, {1, 2, 3, 4}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "fetch " << s.fetch);
    TDIBUnit* u = set.GetUnit(s.fetch);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Width, s.fetch + 1);
    EXPECT_EQ(TDIBBox::PixelAddress(u, 0, 0)[0], s.fetch + 1);
    EXPECT_EQ(u->Name, "u" + std::to_string(s.fetch + 1));
    EXPECT_EQ(slots(set), s.slots);
    std::vector<int> loaded;
    for (int i = 0; i < set.GetCount(); ++i)
      if (set.Entries[size_t(i)].Unit) loaded.push_back(i);
    EXPECT_EQ(loaded, s.loaded);
  }
  EXPECT_EQ(set.CachedCount, 4);
  // FindUnit fetches the same way.
  EXPECT_EQ(set.FindUnit("u5"), set.Entries[4].Unit.get());
  EXPECT_EQ(slots(set), (std::vector<int32_t>{4, 1, 2, 3}));
}

// A small file that claims two million units is refused before anything is reserved for
// them: each would cost an entry and a unit, gigabytes in all.
TEST(MBF, CountTheFileCannotHoldIsRefusedFirst) {
  constexpr int32_t kClaimed = 2000000;
  std::vector<uint8_t> bytes(TMBF::kHeaderSize + size_t(kClaimed) * 3 + 100, 0);
  std::memcpy(bytes.data(), "MBF0", 4);
  platform::wr_i32(bytes.data() + TMBF::kHdrCount, kClaimed);
  platform::wr_u32(bytes.data() + TMBF::kHdrTableSize, uint32_t(TMBF::kHeaderSize + size_t(kClaimed) * 3));
  for (int32_t i = 0; i < kClaimed; ++i) bytes[TMBF::kHeaderSize + size_t(i) * 3] = 3;  // empty names
  SetFile f;
  int handle = f.Open(bytes);
  TMBF set;
  set.Load(f.path, handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(set.GetCount(), 0);
}

// A parse refused for its magic or its header changes nothing: a lazy set keeps its entries
// and its recent slots together, so the next eviction finds the entry of its slot.
TEST(MBF, RefusedSecondParseKeepsTheLazyCache) {
  SetFile f;
  int handle = f.Open(numbered(6).SizeField(0x480000).Build());
  TMBF set;
  set.Load(f.path, handle);
  ASSERT_TRUE(set.Lazy);
  for (int i = 0; i < 4; ++i) ASSERT_NE(set.GetUnit(i), nullptr);
  ASSERT_EQ(set.CachedCount, 4);
  std::vector<uint8_t> wrong_magic = numbered(1).Build();
  wrong_magic[0] = 'X';
  std::vector<uint8_t> cut = numbered(1).Build();
  cut.resize(20);
  for (const std::vector<uint8_t>* bad : {&wrong_magic, &cut}) {
    SetFile other;
    int h = other.Open(*bad);
    set.LoadFromHandle(h);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(set.GetCount(), 6);
    EXPECT_EQ(slots(set), (std::vector<int32_t>{0, 1, 2, 3}));
  }
  TDIBUnit* u = set.GetUnit(4);  // evicts the unit of slot 3
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Width, 5);
  EXPECT_EQ(slots(set), (std::vector<int32_t>{0, 1, 2, 4}));
  EXPECT_EQ(set.Entries[3].Unit, nullptr);
}

TEST(MBF, LazyUnitOfAFileThatIsGoneIsEmpty) {
  SetFile f;
  int handle = f.Open(numbered(2).SizeField(0x480000).Build());
  TMBF set;
  set.Load(f.path + ".gone", handle);
  TDIBUnit* u = set.GetUnit(0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Width, 0);
  EXPECT_EQ(u->Pixels, nullptr);
  EXPECT_EQ(u->Name, "u1");
}

TEST(MBF, MalformedSetsLoadEmptyAndCloseTheHandle) {
  using platform::wr_i32;
  using platform::wr_u32;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const MbfWriter::Layout&)> damage;
    bool lazy = false;
  };
  const Case cases[] = {
      {"wrong magic", [](auto& b, auto&) { b[3] = '1'; }},
      {"short header", [](auto& b, auto&) { b.resize(20); }},
      {"count -1", [](auto& b, auto&) { wr_i32(b.data() + 4, -1); }},
      {"more units than names", [](auto& b, auto&) { wr_i32(b.data() + 4, 3); }},
      {"table size below the header", [](auto& b, auto&) { wr_u32(b.data() + 8, 31); }},
      {"table size past the file", [](auto& b, auto&) { wr_u32(b.data() + 8, 0x7FFFFFF0); }},
      {"entry length 0", [](auto& b, auto& l) { b[l.name_entry[1]] = 0; }},
      {"negative entry length", [](auto& b, auto& l) { b[l.name_entry[1]] = 0x80; }},
      {"entry past the table", [](auto& b, auto& l) { b[l.name_entry[2]] = 0x7F; }},
      {"name without its NUL", [](auto& b, auto& l) { b[l.name_entry[2] + 4] = 'x'; }},
      {"record shorter than its header", [](auto& b, auto& l) { wr_u32(b.data() + l.record[0] + 2, 13); }, true},
      {"record header cut", [](auto& b, auto& l) { b.resize(l.record[1] + 6); }, true},
      // The base and two units take at least 3 x 14 bytes after the name table.
      {"fewer bytes after the names than the records' headers take",
       [](auto& b, auto& l) { b.resize(l.base_record + 41); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFile f;
    MbfWriter w = numbered(2, true);
    if (c.lazy) w.SizeField(0x480000);
    std::vector<uint8_t> bytes = w.Build();
    c.damage(bytes, w.LastLayout());
    int handle = f.Open(bytes);
    TMBF set;
    set.Load(f.path, handle);
    EXPECT_EQ(handle, -1);
    EXPECT_TRUE(descriptor_closed(f.fd));
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.Base, nullptr);
    EXPECT_EQ(set.GetUnit(0), nullptr);
  }

  // A wrong magic keeps what an earlier load gave the set.
  SetFile f;
  TMBF set;
  int handle = f.Open(numbered(2).Build());
  set.Load(f.path, handle);
  SetFile bad;
  std::vector<uint8_t> bytes = numbered(1).Build();
  bytes[0] = 'X';
  handle = bad.Open(bytes);
  set.LoadFromHandle(handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.GetUnit(1)->Width, 2);
}

TEST(MBF, CompositorRegistersSetsFromTheDataArchive) {
  TempDir dir;
  testing_support::ScopedChdir cd(dir.path());
  tools::ArcWriter arc_writer;
  arc_writer.Add("data", "x", std::string("padding"))
      .Add("data", "SysMenu.mbf", numbered(3).Build())
      .Add("data", "Big.mbf", numbered(5).SizeField(0x480000).Build())
      .Add("data", "NAMES.mbf", numbered(5).SizeField(0x480000).Build())
      .Add("data", "junk.mbf", std::string("junk"));
  ASSERT_TRUE(arc_writer.Write("KESO_zizid.ARC"));
  TArcLoad arc;
  ASSERT_TRUE(arc.Open("KESO_zizid.ARC"));
  TDIBBox box;
  box.CreateScreen(800, 600);

  auto load = [&](const std::string& request, const std::string& name) {
    EXPECT_TRUE(arc.OpenFile(request));
    const int fd = arc.Handle;
    TMBF* set = box.LoadMBF(arc.Path, arc.Handle, name);
    arc.DetachHandle();
    EXPECT_TRUE(descriptor_closed(fd));
    return set;
  };
  TMBF* menu = load("data\\SysMenu.mbf", "data\\SysMenu.mbf");
  TMBF* big = load("data\\Big.mbf", "A:Big");
  TMBF* names = load("data\\NAMES.mbf", "NAMES");
  TMBF* junk = load("data\\junk.mbf", "junk");

  EXPECT_EQ(menu->Name, "SysMenu.mbf");  // the file-name part
  EXPECT_EQ(big->Name, "Big");
  EXPECT_EQ(box.FindMBF("sysmenu.MBF"), menu);
  EXPECT_EQ(box.FindMBF("big"), big);
  EXPECT_EQ(box.FindMBF("SysMenu"), nullptr);
  ASSERT_NE(menu->FindUnit("u3"), nullptr);
  EXPECT_EQ(menu->FindUnit("u3")->Width, 3);
  // A lazy set inside the archive reopens the archive at the record's offset.
  EXPECT_TRUE(big->Lazy);
  EXPECT_EQ(big->Path, "KESO_zizid.ARC");
  ASSERT_NE(big->FindUnit("u4"), nullptr);
  EXPECT_EQ(big->FindUnit("u4")->Width, 4);
  // The name plates keep their units, so their set is whole whatever its size field says.
  EXPECT_FALSE(names->Lazy);
  EXPECT_NE(names->Entries[4].Unit, nullptr);
  // A file that is no set is registered all the same, empty.
  EXPECT_EQ(box.FindMBF("JUNK"), junk);
  EXPECT_EQ(junk->GetCount(), 0);

  // Deleting tells the holders first; a set that is not registered is left alone.
  std::vector<TMBF*> told;
  box.OnDeleteMBF = [&](TMBF* set) { told.push_back(set); };
  box.DeleteMBF(names);
  EXPECT_EQ(told, std::vector<TMBF*>{names});
  EXPECT_EQ(box.FindMBF("NAMES"), nullptr);
  TMBF loose;
  box.DeleteMBF(&loose);
  box.DeleteMBF(nullptr);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(box.MBFList.size(), 3u);

  // A holder that lets go of the hook in it goes on running: it reads what it captured
  // after the clear (too large for std::function's inline store).
  std::string payload(64, 'h');  // not const: read again after the clear
  std::vector<std::string> after;
  box.OnDeleteMBF = [&box, &after, payload](TMBF*) {
    box.OnDeleteMBF = nullptr;
    after.push_back(payload);
  };
  box.DeleteMBF(junk);
  box.DeleteMBF(big);
  EXPECT_EQ(after, std::vector<std::string>{payload});
  EXPECT_EQ(box.MBFList.size(), 1u);
}
