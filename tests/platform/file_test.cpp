#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/cp932.h"
#include "tests/support/temp_dir.h"

using namespace platform;
using testing_support::ScopedChdir;
using testing_support::TempDir;

TEST(File, ResolvesProgramPathsCaseInsensitively) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("Saves"));
  // Names on disk are UTF-8 (the literals of the program are CP932).
  const std::string hyouji_utf8 = "\xE8\xA1\xA8\xE7\xA4\xBA";  // 表示
  std::filesystem::create_directories(dir.File("DATA/" + hyouji_utf8));
  dir.Write("Saves/KESO_zizid1.Sav", {1});
  dir.Write("DATA/" + hyouji_utf8 + "/MainWin.bmp", {2});
  ScopedChdir cd(dir.path());

  struct Case {
    std::string program;
    std::string native;
  } cases[] = {
      {"Saves\\KESO_zizid1.Sav", "Saves/KESO_zizid1.Sav"},
      {"saves\\keso_ZIZID1.sav", "Saves/KESO_zizid1.Sav"},
      {"SAVES/KESO_ZIZID1.SAV", "Saves/KESO_zizid1.Sav"},
      {"data\\表示\\mainwin.BMP", "DATA/" + hyouji_utf8 + "/MainWin.bmp"},
      {"Saves\\New.Sav", "Saves/New.Sav"},      // missing leaf kept as written
      {"Nowhere\\X\\y", "Nowhere/X/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(resolve_path(c.program), c.native);
  }
  // 表 ends in 0x5C: it must not be split there.
  EXPECT_TRUE(file_exists("DATA\\表示\\MainWin.bmp"));
  EXPECT_FALSE(file_exists("DATA\\表示"));
  EXPECT_TRUE(directory_exists("data\\表示"));
}

// Names from data files may only reach below the current directory.
TEST(File, PathStaysInside) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"voice\\a.ogg", true},
      {"a/b", true},
      {"..a\\b..", true},
      {"表..", true},  // 表 ends in 0x5C: the ".." after it is no component
      {"", false},
      {"..", false},
      {"a\\..\\..\\b", false},
      {"a/../b", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"C:\\x", false},
      {"c:x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_stays_inside(c.path), c.inside);
  }
}

TEST(File, ReadSeekCloseAndHandOver) {
  TempDir dir;
  dir.Write("a.bin", {1, 2, 3, 4, 5});
  ScopedChdir cd(dir.path());
  int fd = file_open_read("A.BIN");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_length(fd), 5);
  uint8_t buf[8] = {};
  EXPECT_EQ(file_seek(fd, 2, SEEK_SET), 2);
  EXPECT_EQ(file_read(fd, buf, 8), 3);  // short at the end of the file
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(file_read(fd, buf, 8), 0);
  file_close(fd);
  EXPECT_EQ(fd, -1);
  file_close(fd);  // closing again does nothing
  EXPECT_EQ(file_read(fd, buf, 1), -1);
  EXPECT_EQ(file_open_read("missing"), -1);
  EXPECT_EQ(file_open_read("."), -1);  // a directory is not a file
}

TEST(File, WriteWholeFileAndReadItBack) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ASSERT_TRUE(make_directory("Saves"));
  const char text[] = "KESO";
  ASSERT_TRUE(write_whole_file("Saves\\X.SAV", text, 4));
  std::vector<uint8_t> back;
  ASSERT_TRUE(read_whole_file("saves\\x.sav", back));
  EXPECT_EQ(std::string(back.begin(), back.end()), "KESO");
}

TEST(File, DosDatePacksLocalTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    int64_t t;
    int32_t expected;
  } cases[] = {
      // 2001-02-03 04:05:06 UTC: date (21 << 9 | 2 << 5 | 3), time (4 << 11 | 5 << 5 | 3)
      {981173106, int32_t(((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u))},
      {315532800, int32_t((0u << 9 | 1u << 5 | 1u) << 16)},  // 1980-01-01 00:00:00
      {315532799, -1},                                       // before the DOS epoch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(dos_date_from_time(c.t), c.expected);
  }
  EXPECT_EQ(file_dos_date("/nonexistent/file"), -1);
  EXPECT_EQ(file_dos_date(-1), -1);
}
