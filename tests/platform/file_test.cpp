#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>

#include "platform/cp932.h"
#include "tests/support/kill_loop.h"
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
      // A lead byte whose pair is broken becomes a character of its own in the native path,
      // and the byte after it a separator there.
      {"\x81/..", false},
      {"voice\\\x81/..\\a.ogg", false},
      {"a\x81", false},
      {"\x81\x40\x9F\xFC", true},  // the lowest and the highest trail byte
      {"\x81\x3F", false},
      {"\x81\x7F", false},
      {"\x81\xFD", false},
      {"\x85\\..", true},  // a pair without a character is still one: no ".." component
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

namespace {

std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> pattern(size_t n, uint8_t salt) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + salt + i / 251);
  return bytes;
}

std::vector<uint8_t> contents(const std::string& native) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_whole_file(native, bytes)) << native;
  return bytes;
}

}  // namespace

// The target is replaced under the name the directory already has, keeping its permissions,
// and nothing else is left beside it.
TEST(File, WriteWholeFileReplacesTheFileOfAnyCase) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("Saves"));
  dir.Write("Saves/keso_zizid1.sav", std::vector<unsigned char>(5000, 1));
  ASSERT_EQ(::chmod(dir.File("Saves/keso_zizid1.sav").c_str(), 0600), 0);
  ScopedChdir cd(dir.path());
  const std::vector<uint8_t> fresh = pattern(300, 9);
  ASSERT_TRUE(write_whole_file("SAVES\\KESO_zizid1.Sav", fresh.data(), fresh.size()));
  EXPECT_EQ(entries_of("Saves"), std::vector<std::string>{"keso_zizid1.sav"});
  EXPECT_EQ(contents("Saves/keso_zizid1.sav"), fresh);
  struct stat st;
  ASSERT_EQ(::stat("Saves/keso_zizid1.sav", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Failures report false and leave the old file and its directory as they were: a write cut
// off halfway (the file-size limit, in a child process), a target that is a directory, a
// directory that does not exist.
TEST(File, WriteWholeFileThatFailsKeepsTheOldFile) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::vector<uint8_t> old = pattern(4096, 1), fresh = pattern(65536, 2);
  ASSERT_TRUE(write_whole_file("X.SAV", old.data(), old.size()));
  std::filesystem::create_directories("Taken.SAV");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit makes the write fail with EFBIG once 32 KB of the new file are written.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {32768, 32768};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(write_whole_file("x.sav", fresh.data(), fresh.size()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the cut write reports its failure";

  EXPECT_FALSE(write_whole_file("taken.sav", fresh.data(), fresh.size()));
  EXPECT_FALSE(write_whole_file("Missing\\X.SAV", fresh.data(), fresh.size()));
  EXPECT_EQ(contents("X.SAV"), old);
  EXPECT_TRUE(std::filesystem::is_empty("Taken.SAV"));
  EXPECT_EQ(entries_of("."), (std::vector<std::string>{"Taken.SAV", "X.SAV"}));
}

// A writer killed at any moment leaves the old or the new file whole: a child writes two
// contents in turn until it is killed, at 100 moments drawn from a fixed seed.
TEST(File, WriteWholeFileKilledLeavesTheOldOrTheNewFile) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::vector<uint8_t> a = pattern(20000, 3), b = pattern(90000, 4);
  ASSERT_TRUE(write_whole_file("Q.SAV", a.data(), a.size()));
  int saw_a = 0, saw_b = 0;
  testing_support::KillRepeatedly(
      100, 19, 4000,
      [&](int i) {
        const std::vector<uint8_t>& next = i % 2 ? a : b;
        return write_whole_file("Q.SAV", next.data(), next.size());
      },
      [&](int) {
        const std::vector<uint8_t> now = contents("Q.SAV");
        ASSERT_TRUE(now == a || now == b) << "a file of " << now.size() << " bytes";
        (now == a ? saw_a : saw_b)++;
      },
      [](int round) { return 1 + round % 2; });  // the last whole write b, then a
  // Both contents were seen, each left by the child's own writes.
  EXPECT_GT(saw_a, 0);
  EXPECT_GT(saw_b, 0);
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
