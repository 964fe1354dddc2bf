// The settings file: its defaults byte for byte, short and foreign files, the reserved
// bytes, and the player's four tables carried from one run to the next.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <numeric>

#include "platform/file.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(platform::read_whole_file(path, bytes));
  return bytes;
}

void write_settings(const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(platform::make_directory("Saves"));
  ASSERT_TRUE(platform::write_whole_file(TMainForm::kSettingsPath, bytes.data(), bytes.size()));
}

// The record of a first start, byte for byte: the magic and the reset values, the
// reserved marker at 144, and zero everywhere else.
TEST(ShellSettings, Defaults) {
  ShellFixture f;
  TMainForm& form = f.Start();
  // The directory at once, the file only at close.
  struct stat st;
  EXPECT_EQ(::stat("Saves", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(platform::file_exists(TMainForm::kSettingsPath));
  std::vector<uint8_t> expected(tagSYSFILE::kSize, 0);
  std::memcpy(expected.data(), "KESO", 4);
  expected[8] = 1;   // text speed
  expected[9] = 1;   // shadow
  expected[13] = 2;
  for (size_t off : {80, 82, 84}) expected[off] = 70;  // volumes
  expected[86] = 30;  // auto wait
  expected[88] = 30;  // spare wait
  expected[96] = 200;
  expected[144] = 0x01, expected[146] = 0x01;  // 0x00010001
  EXPECT_EQ(std::vector<uint8_t>(form.SysFile.Bytes.begin(), form.SysFile.Bytes.end()), expected);
  EXPECT_EQ(form.SysFile.Marker(), tagSYSFILE::kResetMarker);
  form.Window.Close();
  EXPECT_EQ(file_bytes(TMainForm::kSettingsPath), expected);
}

// What a file that exists keeps of itself.
TEST(ShellSettings, FileAsRead) {
  std::vector<uint8_t> full(tagSYSFILE::kSize);
  std::iota(full.begin(), full.end(), uint8_t(7));
  std::memcpy(full.data(), "KESO", 4);
  full[tagSYSFILE::kFontFace + 63] = 0;  // a face of at most 63 bytes
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool reset;
    size_t kept;  // bytes kept as read; the rest reads zero
  } cases[] = {
      {"a whole file", full, false, tagSYSFILE::kSize},
      {"a short file keeps its bytes", std::vector<uint8_t>(full.begin(), full.begin() + 100), false, 100},
      {"a foreign magic resets everything, the tables too", [&] {
         std::vector<uint8_t> v = full;
         v[0] = 'X';
         return v;
       }(), true, 0},
      {"an empty file is foreign", {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    write_settings(c.file);
    f.desktop.width = 1920;  // no full screen forced
    TMainForm& form = f.Construct();
    form.LoadSystemFile();
    tagSYSFILE expected;
    if (c.reset) {
      expected.Reset();
    } else {
      std::copy(c.file.begin(), c.file.begin() + c.kept, expected.Bytes.begin());
    }
    expected.Bytes[95] = 0;  // zeroed at every start
    EXPECT_EQ(form.SysFile.Bytes, expected.Bytes);
  }
}

// A desktop of at most 800 x 600 forces the full-screen setting on.
TEST(ShellSettings, SmallDesktopForcesFullScreen) {
  for (int32_t w : {800, 801}) {
    SCOPED_TRACE(w);
    ShellFixture f;
    f.desktop.width = w;
    f.desktop.height = 601;
    TMainForm& form = f.Construct();
    form.LoadSystemFile();
    EXPECT_EQ(form.SysFile.FullScreen(), w == 800 ? 1 : 0);
  }
}

// The four tables and the read-skip setting reach the player at the start and come back
// from it at close.
TEST(ShellSettings, PlayerTablesRoundTrip) {
  ShellFixture f;
  tagSYSFILE sys;
  sys.Reset();
  for (size_t i = 0; i < tagSYSFILE::kSpareTableSize; ++i) sys.SpareTable()[i] = uint8_t(i + 1);
  for (size_t i = 0; i < tagSYSFILE::kSeenSize; ++i) sys.CGSeen()[i] = uint8_t(i * 3);
  for (size_t i = 0; i < tagSYSFILE::kSeenSize; ++i) sys.ScenarioSeen()[i] = uint8_t(i * 5);
  for (size_t i = 0; i < tagSYSFILE::kReadTextSize; ++i) sys.ReadText()[i] = uint8_t(i * 7);
  sys.SetSkipRead(1);
  write_settings(std::vector<uint8_t>(sys.Bytes.begin(), sys.Bytes.end()));
  TMainForm& form = f.Start();
  TScnPlay& p = *form.Player;
  EXPECT_EQ(0, std::memcmp(p.SpareTable, sys.SpareTable(), tagSYSFILE::kSpareTableSize));
  EXPECT_EQ(0, std::memcmp(p.CGSeen, sys.CGSeen(), tagSYSFILE::kSeenSize));
  EXPECT_EQ(0, std::memcmp(p.ScenarioSeen, sys.ScenarioSeen(), tagSYSFILE::kSeenSize));
  EXPECT_EQ(0, std::memcmp(p.ReadText, sys.ReadText(), tagSYSFILE::kReadTextSize));
  EXPECT_TRUE(p.SkipRead);

  // The run changes them; the file gets the player's copies at close.
  p.SpareTable[0] = 0xEE;
  p.CGSeen[511] = 0xEE;
  p.ScenarioSeen[0] = 0xEE;
  p.ReadText[8191] = 0xEE;
  p.SetSkipRead(false);
  f.boxes.answers = {platform::MessageBoxResult::Ok};
  form.Window.Close();
  std::vector<uint8_t> bytes = file_bytes(TMainForm::kSettingsPath);
  ASSERT_EQ(bytes.size(), tagSYSFILE::kSize);
  EXPECT_EQ(bytes[tagSYSFILE::kSpareTable], 0xEE);
  EXPECT_EQ(bytes[tagSYSFILE::kCGSeen + 511], 0xEE);
  EXPECT_EQ(bytes[tagSYSFILE::kScenarioSeen], 0xEE);
  EXPECT_EQ(bytes[tagSYSFILE::kReadText + 8191], 0xEE);
  EXPECT_EQ(bytes[tagSYSFILE::kReadText + 8190], sys.ReadText()[8190]);
  EXPECT_EQ(bytes[tagSYSFILE::kSkipRead], 0);

  // The next start reads them back.
  form.FormDestroy(&form);
  ShellFixture next(GameFiles(), false);
  next.env.program_dir = f.game.path();
  TMainForm& again = next.Start();
  EXPECT_EQ(again.Player->ReadText[8191], 0xEE);
  EXPECT_FALSE(again.Player->SkipRead);
}

// A settings file that cannot be written (here "Saves" is a file, which stops even root)
// is not reported, and the close goes on.
TEST(ShellSettings, WriteFailureIsSilent) {
  ShellFixture f;
  TMainForm& form = f.Start();
  ::rmdir("Saves");
  ASSERT_TRUE(platform::write_whole_file("Saves", "x", 1));
  form.ExitConfirmed = true;
  form.Window.Close();
  EXPECT_TRUE(f.window.Closed());
  EXPECT_TRUE(f.app.terminated);
  EXPECT_TRUE(f.boxes.shown.empty());
  EXPECT_FALSE(platform::file_exists(TMainForm::kSettingsPath));
}

}  // namespace
}  // namespace shell_test
