// Where the data files are found: the install directory, a mounted disc (asked for until it
// is found or the user gives up), or nowhere.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "platform/cp932.h"
#include "platform/file.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

const char kImageQuestion[] = "画像データがありません。『KESO』 体験版のDVD-ROMを挿入してください";
const char kVoiceQuestion[] = "音声データがありません。『KESO』 体験版のDVD-ROMを挿入してください";
const char kMusicMessage[] = "音楽データファイル[KESO_zizid.WSM]が見つかりません";
const char kMissingMessage[] =
    "ゲームの実行に必要なファイルが不足しています。\n『KESO』 体験版のインストールをやりなおしてください。";

// Two mounted discs; the first one's mount point has a space, which the mount table
// writes as \040.
struct Discs {
  testing_support::TempDir parent;
  std::string one = parent.File("disc one"), two = parent.File("disc2");
  Discs() {
    ::mkdir(one.c_str(), 0755);
    ::mkdir(two.c_str(), 0755);
  }
  std::string Table() const {
    return "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n" + disc_mount(parent.path() + "/disc\\040one") +
           disc_mount(two, "udf");
  }
  std::string Root(int n) const { return platform::utf8_to_cp932(n == 1 ? one : two) + "/"; }
};

// Where a pack lies: the install directory, disc 1, disc 2, both discs, or nowhere.
enum Place { kInstall, kDisc1, kDisc2, kBoth, kNowhere };

void put(const Discs& discs, const std::string& install, Place place, GameFiles pack) {
  pack.scenario_archive = pack.data_archive = false;
  bool ok = true;
  if (place == kInstall) ok = WriteGame(install, pack) && ok;
  if (place == kDisc1 || place == kBoth) ok = WriteGame(discs.one, pack) && ok;
  if (place == kDisc2 || place == kBoth) ok = WriteGame(discs.two, pack) && ok;
  EXPECT_TRUE(ok);
}

GameFiles only_image() {
  GameFiles f;
  f.voice_pack = f.music = false;
  return f;
}
GameFiles only_voice() {
  GameFiles f;
  f.image_pack = f.music = false;
  return f;
}
GameFiles only_music() {
  GameFiles f;
  f.image_pack = f.voice_pack = false;
  return f;
}

TEST(ShellDataFiles, Packs) {
  using R = platform::MessageBoxResult;
  // Expected paths: 'i' install directory + name (the music's bare name), '1' or '2' the
  // disc's root + name, '-' empty.
  struct Case {
    const char* name;
    Place image, voice, music;
    std::vector<R> answers;
    bool result;
    const char* paths;  // image, voice, music
    std::vector<const char*> boxes;
  } cases[] = {
      {"everything installed: no disc searched, no question", kInstall, kInstall, kInstall, {}, true, "iii", {}},
      {"the image pack on a disc: the voice pack is taken from it untested", kDisc1, kNowhere, kInstall, {}, true,
       "11i", {}},
      {"the voice pack alone on a disc is searched for", kInstall, kDisc2, kInstall, {}, true, "i2i", {}},
      {"the music found on the image pack's disc", kDisc1, kDisc1, kDisc1, {}, true, "111", {}},
      {"two discs: the first in mount order wins, and the music only from it", kBoth, kDisc2, kDisc2, {}, false,
       "11-", {kMusicMessage}},
      {"no music anywhere", kInstall, kInstall, kNowhere, {}, false, "ii-", {kMusicMessage}},
      {"no image pack: Cancel gives up", kNowhere, kInstall, kInstall, {R::Cancel}, false, "---", {kImageQuestion}},
      {"no image pack: OK asks again", kNowhere, kInstall, kInstall, {R::Ok, R::Ok, R::Cancel}, false, "---",
       {kImageQuestion, kImageQuestion, kImageQuestion}},
      {"no voice pack: Cancel gives up", kInstall, kNowhere, kInstall, {R::Cancel}, false, "i--", {kVoiceQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discs discs;
    GameFiles installed;
    installed.image_pack = installed.voice_pack = installed.music = false;
    ShellFixture f(installed);
    put(discs, f.game.path(), c.image, only_image());
    put(discs, f.game.path(), c.voice, only_voice());
    put(discs, f.game.path(), c.music, only_music());
    f.mountinfo = discs.Table();
    f.boxes.answers = c.answers;
    TMainForm& form = f.Construct();
    uint32_t before = f.clock.NowMs();
    EXPECT_EQ(form.CheckDataFiles(), c.result);
    auto expect_path = [&](char kind, const std::string& name, const std::string& path, bool bare) {
      switch (kind) {
        case 'i': EXPECT_EQ(path, bare ? name : form.InstallDir + name); break;
        case '1': EXPECT_EQ(path, discs.Root(1) + name); break;
        case '2': EXPECT_EQ(path, discs.Root(2) + name); break;
        default: EXPECT_EQ(path, ""); break;
      }
    };
    expect_path(c.paths[0], "KESO_zizid.BMX", form.ImagePackPath, false);
    expect_path(c.paths[1], "KESO_zizid.VPK", form.VoicePackPath, false);
    expect_path(c.paths[2], "KESO_zizid.WSM", form.MusicPath, true);
    ASSERT_EQ(f.boxes.shown.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(f.boxes.shown[i].text, c.boxes[i]);
      bool question = c.boxes[i] != std::string(kMusicMessage);
      EXPECT_EQ(f.boxes.shown[i].kind, question ? platform::MessageBoxKind::OkCancel : platform::MessageBoxKind::Ok);
      if (question) {
        EXPECT_EQ(f.boxes.shown[i].caption, TMainForm::kCaption);
      }
    }
    // Half a second after every OK before the next search.
    size_t oks = std::count(c.answers.begin(), c.answers.end(), R::Ok);
    EXPECT_EQ(f.clock.NowMs() - before, 500u * oks);
  }
}

// The disc goes in while the question is up: the search after OK finds it.
TEST(ShellDataFiles, DiscInsertedAfterTheQuestion) {
  Discs discs;
  GameFiles installed;
  installed.image_pack = false;
  ShellFixture f(installed);
  put(discs, f.game.path(), kDisc2, only_image());
  int searches = 0;
  f.env.mountinfo = [&] { return ++searches == 1 ? std::string() : discs.Table(); };
  f.boxes.answers = {platform::MessageBoxResult::Ok};
  TMainForm& form = f.Construct();
  EXPECT_TRUE(form.CheckDataFiles());
  EXPECT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_EQ(form.ImagePackPath, discs.Root(2) + "KESO_zizid.BMX");
  EXPECT_EQ(form.VoicePackPath, form.InstallDir + "KESO_zizid.VPK");
}

// The scenario and data archives must be in the install directory, which must exist.
TEST(ShellDataFiles, RequiredFiles) {
  struct Case {
    const char* name;
    bool scenario, data, enterable;
  } cases[] = {
      {"no scenario archive", false, true, true},
      {"no data archive", true, false, true},
      {"an install directory that cannot be entered", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFiles files;
    files.scenario_archive = c.scenario;
    files.data_archive = c.data;
    ShellFixture f(files);
    if (!c.enterable) f.install_path = f.game.File("gone");
    // Even when the current directory holds the files, a failed change into the install
    // directory is missing data.
    TMainForm& form = f.Construct();
    EXPECT_FALSE(form.CheckDataFiles());
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, kMissingMessage);
    EXPECT_EQ(f.boxes.shown[0].kind, platform::MessageBoxKind::Ok);
  }
}

// The opening movie is found under its own name, in the install directory, or on a disc.
TEST(ShellDataFiles, LocateFile) {
  Discs discs;
  ShellFixture f;
  f.mountinfo = discs.Table();
  TMainForm& form = f.Construct();
  EXPECT_EQ(form.LocateFile("relumo_op.mpg"), "");
  ASSERT_TRUE(platform::write_whole_file(discs.two + "/RELUMO_OP.MPG", "x", 1));
  EXPECT_EQ(form.LocateFile("relumo_op.mpg"), discs.Root(2) + "relumo_op.mpg");
  ASSERT_TRUE(platform::write_whole_file(f.game.File("relumo_op.mpg"), "x", 1));
  EXPECT_EQ(form.LocateFile("relumo_op.mpg"), "relumo_op.mpg");
  EXPECT_TRUE(f.boxes.shown.empty());
}

}  // namespace
}  // namespace shell_test
