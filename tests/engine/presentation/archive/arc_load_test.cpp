/*
 * Checks the archive reader by writing a small archive, or building its image in memory, and then
 * looking entries up, reading them and closing them. The archive goes into a temporary directory
 * that is the working directory for the test, so plain names such as test.arc reach it. Open takes
 * in the directory, and a later OpenFile or FindIndex selects one entry, which Read then takes
 * bytes from until Close. Message boxes are recorded rather than shown, so a test can tell a
 * silent failure from a reported one. Further tests damage the image one field at a time, or run
 * the reader on memory and on loose files.
 */
#include "engine/presentation/archive/arc_load.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/le.h"
#include "platform/message_box.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "platform/testing/recording_message_boxes.h"

using platform::RecordingMessageBoxes;
using platform::ScopedMessageBoxes;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using tools::ArcWriter;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A small archive: the folder with the empty name, "data" with a duplicate, a Shift-JIS
// folder whose name ends in a 0x5C trail byte, a colon folder and an empty entry.
ArcWriter sample() {
  // The order of these calls matters. Indexes count within a folder, so data holds cursor.bal at
  // 0, the two dup entries at 1 and 2, and empty at 3. The damage test also relies on the
  // empty-named folder being folder 0 and data being folder 1.
  ArcWriter w;
  w.Add("", "start", bytes("START"))
      .Add("data", "cursor.bal", bytes("CURSOR"))
      .Add("data", "dup", bytes("FIRST"))
      .Add("data", "dup", bytes("SECOND"))
      .Add("data", "empty", std::vector<uint8_t>{})
      .Add("表", "絵.bmp", bytes("PICTURE"))
      .Add("A:", "B", bytes("COLON"))
      .Add("ａ", "x", bytes("FULLWIDTH"));
  return w;
}

// Members are built from top to bottom and destroyed in reverse: the directory exists before cd
// enters it, and the installed recorder is taken out before the boxes object it points to is gone.
struct Fixture {
  TempDir dir;
  ScopedChdir cd{dir.path()};
  RecordingMessageBoxes boxes;
  ScopedMessageBoxes installed{&boxes};
};

// Expects an entry just opened, with nothing read from it yet, and closes it afterwards. An empty
// entry asks for 0 bytes and must get 0 back.
std::string read_entry(TArcLoad& arc) {
  std::string out(arc.Size, '\0');
  EXPECT_EQ(arc.Read(out.data(), int(out.size())), int(arc.Size));
  arc.Close();
  return out;
}

}  // namespace

TEST(ArcLoad, FindsEntriesByFoldedRequest) {
  Fixture f;
  ASSERT_TRUE(sample().Write("test.arc"));
  TArcLoad arc;
  ASSERT_TRUE(arc.Open("test.arc"));
  EXPECT_NE(arc.FileDate, -1);

  // The index is the entry's position within its own folder, which is why start and cursor.bal are
  // both 0. For a request that is not found, content and index are not looked at.
  struct Case {
    std::string request;
    bool found;
    std::string content;
    int index;
  } cases[] = {
      {"data\\cursor.bal", true, "CURSOR", 0},
      {"DATA\\CURSOR.BAL", true, "CURSOR", 0},
      {"Data\\Cursor.Bal", true, "CURSOR", 0},
      {"start", true, "START", 0},              // no separator: the folder with the empty name
      {"\\start", true, "START", 0},
      {"data\\start", false, "", 0},
      {"cursor.bal", false, "", 0},
      {"data\\dup", true, "FIRST", 1},          // the first of two equal names, at its position
      {"data\\empty", true, "", 3},
      {"表\\絵.bmp", true, "PICTURE", 0},       // 表 ends in 0x5C, which is not a separator
      {"A:B", true, "COLON", 0},                // the colon stays in the folder part
      {"A:\\B", true, "COLON", 0},            // the last separator is the backslash
      {"Ａ\\x", false, "", 0},                  // full-width letters are not folded
      {"ａ\\x", true, "FULLWIDTH", 0},
      {"data\\" + std::string(128, 'x'), false, "", 0},
      {std::string(128, 'd') + "\\x", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // The recorder keeps adding to its list, so without this the second miss would see two boxes
    // where one is expected.
    f.boxes.shown.clear();
    bool ok = arc.OpenFile(c.request);
    EXPECT_EQ(ok, c.found);
    if (ok) {
      EXPECT_GE(arc.Handle, 0);
      EXPECT_EQ(arc.FileIndex, c.index);
      EXPECT_EQ(read_entry(arc), c.content);
      EXPECT_TRUE(f.boxes.shown.empty());
    } else {
      ASSERT_EQ(f.boxes.shown.size(), 1u);
      // The message repeats the request as it was passed in, before any folding of its letters.
      EXPECT_EQ(f.boxes.shown[0].text, "ファイルが見つかりません:" + c.request);
      EXPECT_EQ(f.boxes.shown[0].kind, platform::MessageBoxKind::Ok);
    }
  }
}

TEST(ArcLoad, FindIndexIsSilentAndLeavesTheEntryOpen) {
  Fixture f;
  ASSERT_TRUE(sample().Write("test.arc"));
  TArcLoad arc;
  ASSERT_TRUE(arc.Open("test.arc"));
  EXPECT_EQ(arc.FindIndex("data\\dup"), 1);
  EXPECT_GE(arc.Handle, 0);
  EXPECT_EQ(read_entry(arc), "FIRST");
  // A missing entry and a missing folder give the same answer, -1.
  EXPECT_EQ(arc.FindIndex("data\\nothing"), -1);
  EXPECT_EQ(arc.FindIndex("nofolder\\x"), -1);
  EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(ArcLoad, ReadCloseAndDetach) {
  Fixture f;
  ASSERT_TRUE(sample().Write("test.arc"));
  TArcLoad arc;
  ASSERT_TRUE(arc.Open("test.arc"));
  ASSERT_TRUE(arc.OpenFile("data\\empty"));
  char c;
  EXPECT_EQ(arc.Read(&c, 0), 0);
  arc.Close();
  EXPECT_EQ(arc.Handle, -1);
  EXPECT_EQ(arc.Read(&c, 1), 0);  // after Close

  ASSERT_TRUE(arc.OpenFile("data\\cursor.bal"));
  EXPECT_EQ(arc.Size, 6u);
  // A copy of the number, so closing it leaves arc.Handle holding a descriptor that is no longer
  // open. DetachHandle has to forget that number without closing it again.
  int fd = arc.Handle;
  platform::file_close(fd);  // a loader closed it
  arc.DetachHandle();
  EXPECT_EQ(arc.Handle, -1);
  EXPECT_EQ(arc.Size, 0u);
  EXPECT_EQ(arc.Offset, 0u);
  EXPECT_EQ(arc.Read(&c, 1), 0);
  arc.Close();  // does nothing
  EXPECT_EQ(arc.Handle, -1);
}

TEST(ArcLoad, LoadersCloseThroughTheReadersHandle) {
  // A loader that takes arc.Handle by reference leaves -1 behind, so the next OpenFile and
  // the destructor never close a number the system has reused.
  Fixture f;
  ASSERT_TRUE(sample().Write("test.arc"));
  TArcLoad arc;
  ASSERT_TRUE(arc.Open("test.arc"));
  ASSERT_TRUE(arc.OpenFile("data\\cursor.bal"));
  platform::file_close(arc.Handle);
  EXPECT_EQ(arc.Handle, -1);
  // POSIX hands out the lowest free descriptor. Had arc kept its old number, the OpenFile or Close
  // below would close this file instead, and the one-byte read would fail.
  int other = platform::file_open_read("test.arc");  // takes the freed number
  ASSERT_GE(other, 0);
  ASSERT_TRUE(arc.OpenFile("start"));
  arc.Close();
  uint8_t b;
  EXPECT_EQ(platform::file_read(other, &b, 1), 1);  // still open
  platform::file_close(other);
}

TEST(ArcLoad, ReopenFailureShowsCannotOpen) {
  Fixture f;
  ASSERT_TRUE(sample().Write("test.arc"));
  TArcLoad arc;
  ASSERT_TRUE(arc.Open("test.arc"));
  // The directory was read by Open and still lists the entry, so the lookup succeeds and it is the
  // reopening by path that fails. That is why the message differs from the one for an unknown
  // entry.
  ASSERT_EQ(::unlink("test.arc"), 0);
  EXPECT_FALSE(arc.OpenFile("data\\cursor.bal"));
  EXPECT_EQ(arc.Handle, -1);
  ASSERT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_EQ(f.boxes.shown[0].text, "ファイルが開けません:data\\cursor.bal");
}

namespace {

// Each value names one change to an otherwise intact image. The wrong version is passed to Build,
// and the others are edits made in the switch below.
enum class Damage {
  None,
  WrongVersion,
  WrongMagic,
  ShortHeader,
  DirectoryPastEnd,
  DirectoryOffsetWrap,
  TruncatedInDirectory,
  FolderCountTooLarge,
  FolderNameWithoutNul,
  FolderLengthPastBlock,
  FolderLengthZero,
  FileListOutside,
  FileCountTooLarge,
  FileDataPastEnd,
  FileDataOffsetWrap,
};

}  // namespace

TEST(ArcLoad, MalformedArchivesFailCleanly) {
  // Damage to the header or to the directory's extent makes Open itself fail. Damage inside one
  // folder lets Open succeed and shows up in the lookups that depend on that folder.
  struct Case {
    const char* name;
    Damage damage;
    bool opens;
    bool cursor_found;  // data\cursor.bal, the first entry of the folder after the empty one
    bool start_found;   // the entry of the first folder
  } cases[] = {
      {"intact", Damage::None, true, true, true},
      {"wrong version", Damage::WrongVersion, false, false, false},
      {"wrong magic", Damage::WrongMagic, false, false, false},
      {"short header", Damage::ShortHeader, false, false, false},
      {"directory past the end", Damage::DirectoryPastEnd, false, false, false},
      {"directory offset wraps", Damage::DirectoryOffsetWrap, false, false, false},
      {"truncated in the directory", Damage::TruncatedInDirectory, false, false, false},
      {"folder count too large", Damage::FolderCountTooLarge, true, true, true},
      {"folder name without NUL", Damage::FolderNameWithoutNul, true, false, true},
      {"folder length past the block", Damage::FolderLengthPastBlock, true, false, false},
      {"folder length zero", Damage::FolderLengthZero, true, false, false},
      {"file list outside the directory", Damage::FileListOutside, true, false, true},
      {"file count too large", Damage::FileCountTooLarge, true, true, true},
      {"file data past the end", Damage::FileDataPastEnd, true, false, true},
      {"file data offset wraps", Damage::FileDataOffsetWrap, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ArcWriter w = sample();
    std::vector<uint8_t> a = w.Build(c.damage == Damage::WrongVersion ? 0x00010001 : ArcWriter::kVersion);
    // The layout gives byte offsets into the image just built, so it is taken after Build. It
    // refers into w, which must stay alive while it is used.
    const ArcWriter::Layout& l = w.LastLayout();
    uint32_t data_folder = l.folder_entry[1];  // "data"
    uint32_t cursor = l.file_entry[1][0];
    using platform::wr_u32;
    switch (c.damage) {
      case Damage::None:
      case Damage::WrongVersion: break;
      case Damage::WrongMagic: a[0] = 'X'; break;
      case Damage::ShortHeader: a.resize(20); break;
      case Damage::DirectoryPastEnd: wr_u32(&a[12], l.dir_size + 1); break;
      // Added in 32 bits, this offset and a size of 0x20 would give 0x10, which looks like a place
      // inside the file. The bounds check must not be taken in by that.
      case Damage::DirectoryOffsetWrap: wr_u32(&a[8], 0xFFFFFFF0u); break;
      case Damage::TruncatedInDirectory: a.resize(l.dir_offset + l.dir_size / 2); break;
      // The sample has five folders. They come before the invented ones, so both lookups still
      // succeed.
      case Damage::FolderCountTooLarge: platform::wr_u16(&a[16], 500); break;
      // A folder entry starts with a length byte. For data the name fills offsets 1 to 4, the NUL
      // is at 5, the file list's position at 6 and the file count at 10.
      case Damage::FolderNameWithoutNul: a[data_folder + 5] = 'X'; break;  // "data\0" -> "dataX"
      // The length leads from one folder to the next, so spoiling the first one hides data as well
      // as start.
      case Damage::FolderLengthPastBlock: a[l.folder_entry[0]] = 0xFF; break;
      case Damage::FolderLengthZero: a[l.folder_entry[0]] = 0; break;
      case Damage::FileListOutside: wr_u32(&a[data_folder + 6], 5); break;
      // The folder has four files, and cursor.bal is the first, so it is found before the false
      // count matters.
      case Damage::FileCountTooLarge: wr_u32(&a[data_folder + 10], 100000); break;
      // The data offset is at 12 and the size at 16. A size equal to the whole file, counted from
      // an offset beyond the header, must end past the end.
      case Damage::FileDataPastEnd: wr_u32(&a[cursor + 12 + 4], uint32_t(a.size())); break;
      case Damage::FileDataOffsetWrap:
        // 0xFFFFFFFF plus 2 is 1 in 32 bits, so a wrapped sum would seem to lie within the file.
        wr_u32(&a[cursor + 12], 0xFFFFFFFFu);
        wr_u32(&a[cursor + 12 + 4], 2);
        break;
    }
    f.dir.Write("bad.arc", a);
    TArcLoad arc;
    EXPECT_EQ(arc.Open("bad.arc"), c.opens);
    // No descriptor is held between Open and a lookup, whether or not Open succeeded.
    EXPECT_EQ(arc.Handle, -1);
    if (!c.opens) {
      EXPECT_TRUE(arc.Directory.empty());
    }
    // This also runs after a failed Open, where a lookup must answer -1. A successful lookup
    // leaves the entry open, hence the Close after each one.
    EXPECT_EQ(arc.FindIndex("data\\cursor.bal") >= 0, c.cursor_found);
    arc.Close();
    EXPECT_EQ(arc.FindIndex("start") >= 0, c.start_found);
    arc.Close();
    // Entries past the damaged ones must not be found through garbage either.
    arc.FindIndex("ａ\\x");
    arc.Close();
  }
}

TEST(ArcLoad, MissingArchiveChangesNothing) {
  Fixture f;
  TArcLoad arc;
  EXPECT_FALSE(arc.Open("nothing.arc"));
  EXPECT_TRUE(arc.Path.empty());
  EXPECT_FALSE(arc.OpenFile("data\\x"));
  EXPECT_EQ(arc.FindIndex("x"), -1);
  // The one box comes from OpenFile. Neither the failed Open nor FindIndex adds another.
  EXPECT_EQ(f.boxes.shown.size(), 1u);
}

TEST(ArcLoad, MemoryModeStaysInsideTheImage) {
  Fixture f;
  std::vector<uint8_t> image = sample().Build();
  TArcLoad arc;
  ASSERT_TRUE(arc.OpenMemory(image.data(), image.size()));
  ASSERT_TRUE(arc.OpenFile("data\\cursor.bal"));
  // Memory mode has no descriptor, so -1 here does not mean that no entry is open.
  EXPECT_EQ(arc.Handle, -1);
  char buf[6];
  EXPECT_EQ(arc.Read(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "CURSOR");
  // Reading on past the entry is the caller's business, but never past the image.
  std::vector<char> big(image.size() * 2);
  // The request is twice the image, so Read has to cut it short. The count stays below the image
  // size because reading continues after the six bytes already taken, and the next Read finds
  // nothing left.
  int n = arc.Read(big.data(), int(big.size()));
  EXPECT_LT(size_t(n), image.size());
  EXPECT_EQ(arc.Read(big.data(), 10), 0);

  std::vector<uint8_t> truncated(image.begin(), image.begin() + 40);
  TArcLoad bad;
  EXPECT_FALSE(bad.OpenMemory(truncated.data(), truncated.size()));
  EXPECT_EQ(bad.FindIndex("start"), -1);
}

TEST(ArcLoad, LooseFileModeTriesTheSearchPaths) {
  Fixture f;
  f.dir.Write("plain.txt", {'a', 'b', 'c'});
  ASSERT_TRUE(platform::make_directory("sub"));
  f.dir.Write("sub/only.txt", {'x'});
  TArcLoad arc;
  // With ArchiveMode off no Open is needed: OpenFile goes to the file system, and the whole file
  // counts as the entry, from offset 0.
  arc.ArchiveMode = false;
  arc.SearchPaths = {"nothing\\", "sub\\"};
  ASSERT_TRUE(arc.OpenFile("plain.txt"));
  EXPECT_EQ(arc.Path, "plain.txt");
  EXPECT_EQ(arc.Size, 3u);
  EXPECT_EQ(arc.Offset, 0u);
  arc.Close();
  ASSERT_TRUE(arc.OpenFile("only.txt"));
  // The first search path fails and is passed over; the second is put in front of the name as it
  // stands. The file was made with a forward slash, so the backslash path must still reach it.
  EXPECT_EQ(arc.Path, "sub\\only.txt");
  char c;
  EXPECT_EQ(arc.Read(&c, 1), 1);
  EXPECT_EQ(c, 'x');
  // only.txt has not been closed yet, so the -1 below also shows that a failed OpenFile does not
  // leave the previous handle in place.
  EXPECT_FALSE(arc.OpenFile("none.txt"));
  EXPECT_EQ(arc.Handle, -1);
  EXPECT_TRUE(f.boxes.shown.empty());  // loose mode fails silently
}
