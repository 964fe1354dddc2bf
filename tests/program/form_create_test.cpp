// The start-up: the install directory, the desktop check, the engine built in its order,
// and the menu bar put in step with the settings and the save files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/sprite/bal.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "tests/program/shell_fixture.h"
#include "tools/formats/arc_writer.h"

namespace shell_test {
namespace {

std::string cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Where the install directory comes from: the registry value, else the program's own
// directory; an argument that names a directory holding the data archive wins over both.
TEST(ShellStart, InstallDirectoryPrecedence) {
  testing_support::TempDir registry_dir, program_dir, arg_with_arc, arg_without_arc;
  ASSERT_TRUE(tools::ArcWriter().Write(arg_with_arc.File("keso_ZIZID.Arc")));  // found whatever its case
  enum Source { kRegistry, kProgram, kArgWithArc, kArgWithoutArc };
  struct Case {
    const char* name;
    bool registry;
    int argument;  // -1 none, else a Source
    Source expected;
  } cases[] = {
      {"the registry value", true, -1, kRegistry},
      {"no registry value: the program's directory", false, -1, kProgram},
      {"an argument holding the data archive wins over the registry", true, kArgWithArc, kArgWithArc},
      {"an argument holding the data archive wins over the program's directory", false, kArgWithArc, kArgWithArc},
      {"an argument without the data archive is ignored", true, kArgWithoutArc, kRegistry},
  };
  auto dir_of = [&](int s) -> std::string {
    switch (s) {
      case kRegistry: return registry_dir.path();
      case kProgram: return program_dir.path();
      case kArgWithArc: return arg_with_arc.path();
      default: return arg_without_arc.path();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f(GameFiles(), false);
    f.install_path = c.registry ? registry_dir.path() : "";
    f.env.program_dir = program_dir.path();
    if (c.argument >= 0) f.env.arguments = {dir_of(c.argument)};
    TMainForm& form = f.Construct();
    std::string expected = platform::absolute_native_path(dir_of(c.expected));
    EXPECT_EQ(form.InstallDir, platform::utf8_to_cp932(expected) + "/");
    EXPECT_EQ(cwd(), expected);
  }
}

// A directory name that CP932 cannot hold still works: the paths built from the install
// directory fall back to the current directory, which is the install directory.
TEST(ShellStart, InstallDirectoryOutsideCp932) {
  testing_support::TempDir parent;
  ASSERT_TRUE(WriteGame(parent.path()));
  std::string dir = parent.File("\xC3\xA9t\xC3\xA9-\xF0\x9F\x8E\xAE");  // "été-🎮"
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  for (const char* name : {"KESO_zizid.SCB", "KESO_zizid.ARC", "KESO_zizid.BMX", "KESO_zizid.VPK", "KESO_zizid.WSM"})
    ASSERT_EQ(::rename(parent.File(name).c_str(), (dir + "/" + name).c_str()), 0);
  ShellFixture f(GameFiles(), false);
  f.install_path = dir;
  TMainForm& form = f.Start();
  EXPECT_TRUE(f.boxes.shown.empty());
  EXPECT_EQ(form.InstallPrefix(), "");
  EXPECT_EQ(form.ImagePackPath, "KESO_zizid.BMX");
  EXPECT_EQ(form.VoicePackPath, "KESO_zizid.VPK");
  EXPECT_TRUE(form.Player && form.Player->ImageArchive && form.Player->ImageArchive->Directory.size() > 0);
}

// A desktop of exactly 800 x 600 starts and is forced to full screen; one pixel less in
// either direction refuses to start with the message, and nothing is built.
TEST(ShellStart, DesktopSize) {
  struct Case {
    int32_t width, height;
    bool starts;
  } cases[] = {{800, 600, true}, {799, 600, false}, {800, 599, false}, {1024, 768, true}};
  platform::set_application_title(TMainForm::kCaption);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ShellFixture f;
    f.desktop.width = c.width;
    f.desktop.height = c.height;
    TMainForm& form = f.Start();
    EXPECT_EQ(f.app.terminated, !c.starts);
    EXPECT_EQ(bool(form.Box), c.starts);
    EXPECT_EQ(bool(form.Player), c.starts);
    if (c.starts) {
      EXPECT_TRUE(f.boxes.shown.empty());
      EXPECT_EQ(form.SysFile.FullScreen(), c.width <= 800 || c.height <= 600 ? 1 : 0);
    } else {
      ASSERT_EQ(f.boxes.shown.size(), 1u);
      EXPECT_EQ(f.boxes.shown[0].text,
                "画面モードが800x600ドット以上でないと起動できません「画面のプロパティ」で画面モードを変更してください。");
      EXPECT_EQ(f.boxes.shown[0].caption, TMainForm::kCaption);
      EXPECT_EQ(f.boxes.shown[0].kind, platform::MessageBoxKind::Ok);
      EXPECT_TRUE(f.SoundCalls().empty());
    }
  }
  platform::set_application_title("");
}

// The whole engine after FormCreate: the sound library's eight calls in their order, the
// player with its archives, the layouts, the menus, the cursor sprite and the "Store" layer.
TEST(ShellStart, BuildsTheEngine) {
  ShellFixture f;
  TMainForm& form = f.Start();
  EXPECT_TRUE(f.boxes.shown.empty()) << (f.boxes.shown.empty() ? "" : f.boxes.shown[0].text);
  ASSERT_FALSE(f.app.terminated);
  EXPECT_EQ(f.SoundCalls(), (std::vector<std::string>{
                                "SN_Init((window))", "SN_LoadWSM(KESO_zizid.WSM)", "SN_SetWSMVolume(70)",
                                "SN_SetWavVolume(70)", "SN_SetVoiceVolume(70)", "SN_SetWSMEnabled(1)",
                                "SN_SetVoiceEnabled(1)", "SN_SetWavEnabled(1)"}));
  EXPECT_EQ(form.Mode, TMainForm::kModeFirstFrame);
  EXPECT_TRUE(form.NotShown);
  EXPECT_FALSE(form.InFrameStep);
  EXPECT_EQ(f.window.caption, TMainForm::kCaption);
  EXPECT_EQ(f.window.menu, form.MainMenu1.get());
  EXPECT_EQ(f.window.client_width, 800);
  EXPECT_EQ(f.window.client_height, 600);
  // The default settings reach the player; the game cursor is set.
  TScnPlay& p = *form.Player;
  EXPECT_EQ(p.TextSpeed, 1);
  EXPECT_EQ(p.AutoTextSpeed, 1);
  EXPECT_EQ(p.AutoWait, 30);
  EXPECT_EQ(p.SpareWait, 30);
  EXPECT_TRUE(p.SkipReadLimit);
  EXPECT_EQ(f.desktop.cursors, std::vector<platform::PointerShape>{platform::PointerShape::Game});
  // The archives, handed to the player and opened; the voice pack with the install directory.
  ASSERT_TRUE(p.ScbArchive && p.ImageArchive && p.DataArchive);
  EXPECT_GE(p.ScbArchive->FindIndex("\\R_zizid"), 0);
  EXPECT_GE(p.ImageArchive->FindIndex("BG\\black"), 0);
  EXPECT_EQ(form.DataArchive, p.DataArchive.get());
  EXPECT_EQ(p.VoicePackPath, platform::resolve_path(form.InstallDir + "KESO_zizid.VPK"));
  // The layouts in the table's order; only "イベント" has a window picture.
  ASSERT_EQ(form.Box->GetTextLayoutCount(), 3);
  EXPECT_EQ(form.Box->GetTextLayout(0)->Name, "イベント");
  EXPECT_EQ(form.Box->GetTextLayout(1)->Name, "ノベル");
  EXPECT_EQ(form.Box->GetTextLayout(2)->Name, "History");
  ASSERT_NE(form.Box->GetTextLayout(0)->WindowImage, nullptr);
  EXPECT_EQ(form.Box->GetTextLayout(0)->WindowImage->Width, 800);
  EXPECT_EQ(form.Box->GetTextLayout(0)->ImageY, 450);
  EXPECT_EQ(form.Box->GetTextLayout(1)->WindowImage, nullptr);
  EXPECT_EQ(form.Box->GetTextLayout(2)->WindowImage, nullptr);
  EXPECT_EQ(form.FontName, "ＭＳ ゴシック");
  EXPECT_EQ(form.Box->BoxFont->Name, "ＭＳ ゴシック");
  EXPECT_EQ(form.Box->BoxFont->Height, -28);
  // The system menu: disabled, hidden, cancelled by a right click, silent; its own base
  // copied, and a blank base of the same size and place in its stead.
  ASSERT_TRUE(form.SysMenu && form.SysMenuArt && form.SysMenuBase);
  EXPECT_FALSE(form.SysMenu->Enabled);
  EXPECT_FALSE(form.SysMenu->Visible);
  EXPECT_TRUE(form.SysMenu->CancelOnRightClick);
  EXPECT_FALSE(form.SysMenu->OnSound);
  EXPECT_TRUE(form.SysMenu->OnSelect);
  EXPECT_EQ(form.SysMenu->GetBase(), form.SysMenuBase.get());
  EXPECT_EQ(form.SysMenuArt->Width, kSysMenuW);
  EXPECT_EQ(form.SysMenuArt->X, kSysMenuX);
  EXPECT_EQ(form.SysMenuArt->Y, kSysMenuY);
  EXPECT_EQ(form.SysMenuArt->BytesPerPixel, 4);
  EXPECT_EQ(TDIBBox::PixelAddress(form.SysMenuArt.get(), 5, 5)[0], 90);
  EXPECT_EQ(form.SysMenuBase->Width, kSysMenuW);
  EXPECT_EQ(form.SysMenuBase->Height, kSysMenuH);
  EXPECT_EQ(form.SysMenuBase->BytesPerPixel, 3);
  EXPECT_EQ(form.SysMenuBase->X, kSysMenuX);
  // The button bar: disabled, silent, buttons 3 and 4 toggles; no quick save yet.
  ASSERT_TRUE(form.WinMenu);
  EXPECT_EQ(form.WinMenu->GetItemCount(), 8);
  EXPECT_FALSE(form.WinMenu->Enabled);
  EXPECT_FALSE(form.WinMenu->OnSound);
  EXPECT_TRUE(form.WinMenu->Items[3]->Toggle);
  EXPECT_TRUE(form.WinMenu->Items[4]->Toggle);
  EXPECT_FALSE(form.WinMenu->Items[5]->Toggle);
  EXPECT_FALSE(form.WinMenu->Items[1]->Enabled);
  EXPECT_NE(form.Box->FindBal("CURSOR"), nullptr);
  ASSERT_NE(form.StoreUnit, nullptr);
  EXPECT_EQ(form.StoreUnit->Name, "Store");
  EXPECT_EQ(form.StoreUnit->Width, 800);
  EXPECT_EQ(form.StoreUnit->Height, 600);
  // Every hook the shell fills, and the application's three events.
  EXPECT_TRUE(p.OnRedraw && p.OnWindowChange && p.OnWindowShow && p.OnWait && p.OnHistoryClose && p.OnMenuShow &&
              p.OnCommand && p.OnWindowDraw && p.OnReadSkipCancel && p.OnFileChange);
  EXPECT_FALSE(p.OnEnd);
  EXPECT_TRUE(f.app.OnIdle && f.app.OnActivate && f.app.OnDeactivate);
}

// Settings other than the defaults reach the sound library and the player.
TEST(ShellStart, SettingsReachTheEngine) {
  struct Case {
    uint8_t mute;
    const char* enabled;  // music, voice, effects
  } cases[] = {{0, "111"}, {1, "011"}, {2, "101"}, {4, "110"}, {7, "000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mute));
    ShellFixture f;
    tagSYSFILE sys;
    sys.Reset();
    sys.SetMute(c.mute);
    sys.SetBgmVolume(10);
    sys.SetSeVolume(20);
    sys.SetVoiceVolume(30);
    sys.SetTextSpeed(3);
    sys.SetAutoWait(50);
    sys.SetEffectsOff(1);
    sys.SetSystemCursor(1);
    sys.SetFontFace("ＭＳ 明朝");
    f.WriteSettings(sys);
    TMainForm& form = f.Start();
    std::vector<std::string> calls = f.SoundCalls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[2], "SN_SetWSMVolume(10)");
    EXPECT_EQ(calls[3], "SN_SetWavVolume(20)");
    EXPECT_EQ(calls[4], "SN_SetVoiceVolume(30)");
    EXPECT_EQ(calls[5], std::string("SN_SetWSMEnabled(") + c.enabled[0] + ")");
    EXPECT_EQ(calls[6], std::string("SN_SetVoiceEnabled(") + c.enabled[1] + ")");
    EXPECT_EQ(calls[7], std::string("SN_SetWavEnabled(") + c.enabled[2] + ")");
    EXPECT_EQ(form.Player->TextSpeed, 3);
    EXPECT_EQ(form.Player->AutoWait, 50);
    EXPECT_EQ(form.Player->EffectLevel, 1);
    EXPECT_EQ(form.FontName, "ＭＳ 明朝");
    EXPECT_EQ(form.FontIndex, 1);
    EXPECT_TRUE(f.desktop.cursors.empty());
  }
}

// A face that the list does not offer gives the default face.
TEST(ShellStart, UnknownFontFace) {
  ShellFixture f;
  tagSYSFILE sys;
  sys.Reset();
  sys.SetFontFace("ＭＳ Ｐゴシック");
  f.WriteSettings(sys);
  TMainForm& form = f.Start();
  EXPECT_EQ(form.FontName, "ＭＳ ゴシック");
  EXPECT_EQ(form.FontIndex, 0);
  EXPECT_EQ(form.FontList, (std::vector<std::string>{"ＭＳ ゴシック", "ＭＳ 明朝"}));
  EXPECT_EQ(form.Box->BoxFont->Name, "ＭＳ ゴシック");
}

// The menu bar's marks follow the settings: the text speed (an invalid one leaves the
// resource's mark), the three volumes (off, low, high, and middle for every other value),
// the screen effects and read skip.
TEST(ShellStart, MenuBarMarks) {
  struct Case {
    uint8_t speed;
    const char* speed_item;
    uint16_t bgm, voice, se;
    const char *bgm_item, *voice_item, *se_item;
    uint8_t effects_off, skip_read;
  } cases[] = {
      {0, "TextNowaitItem", 0, 40, 100, "BGMVolItem0", "VoiceVolItem1", "SEVolItem3", 0, 0},
      {1, "TextHighItem", 70, 55, 1, "BGMVolItem2", "VoiceVolItem2", "SEVolItem2", 1, 1},
      {2, "TextNormalItem", 100, 0, 40, "BGMVolItem3", "VoiceVolItem0", "SEVolItem1", 0, 1},
      {3, "TextLowItem", 99, 99, 99, "BGMVolItem2", "VoiceVolItem2", "SEVolItem2", 1, 0},
      {9, "TextNormalItem", 40, 40, 40, "BGMVolItem1", "VoiceVolItem1", "SEVolItem1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.speed));
    ShellFixture f;
    tagSYSFILE sys;
    sys.Reset();
    sys.SetTextSpeed(c.speed);
    sys.SetBgmVolume(c.bgm);
    sys.SetVoiceVolume(c.voice);
    sys.SetSeVolume(c.se);
    sys.SetEffectsOff(c.effects_off);
    sys.SetSkipRead(c.skip_read);
    f.WriteSettings(sys);
    TMainForm& form = f.Start();
    auto checked_of = [&](platform::MenuItem* parent) {
      std::string names;
      for (auto& item : parent->Items())
        if (item->Checked()) names += (names.empty() ? "" : ",") + item->Name;
      return names;
    };
    EXPECT_EQ(checked_of(form.TextSpeedItem), c.speed_item);
    EXPECT_EQ(checked_of(form.BGMB2), c.bgm_item);
    EXPECT_EQ(checked_of(form.VoiceVolItem), c.voice_item);
    EXPECT_EQ(checked_of(form.SEVolItem), c.se_item);
    EXPECT_EQ(form.ScreenEffectItem->Checked(), c.effects_off == 0);
    EXPECT_EQ(form.SkipModeItem->Checked(), c.skip_read != 0);
    EXPECT_EQ(form.Player->SkipRead, c.skip_read != 0);
    EXPECT_FALSE(form.SkipModeItem->Visible());
  }
}

// Save files present at the start: the quick save enables the bar's load button; each slot
// file enables its load item and labels both of its items.
TEST(ShellStart, SaveFilesAtStart) {
  ShellFixture f;
  ASSERT_TRUE(platform::make_directory("Saves"));
  std::vector<uint8_t> block(400, 0);
  const std::string summary = "二章の途中";
  std::copy(summary.begin(), summary.end(), block.begin() + 72);
  ASSERT_TRUE(platform::write_whole_file(TMainForm::kQuickSavePath, block.data(), block.size()));
  ASSERT_TRUE(platform::write_whole_file("Saves\\KESO_zizid2.Sav", block.data(), block.size()));
  TMainForm& form = f.Start();
  EXPECT_TRUE(form.WinMenu->Items[1]->Enabled);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    platform::MenuItem* load = form.LoadItems[n - 1];
    platform::MenuItem* save = form.SaveItems[n - 1];
    EXPECT_EQ(load->Name, "LoadItem" + std::to_string(n));
    EXPECT_EQ(load->Tag, n);
    EXPECT_EQ(load->Enabled(), n == 2);
    EXPECT_EQ(save->Caption(), load->Caption());
    if (n != 2) {
      EXPECT_EQ(load->Caption(), "--空--");
      continue;
    }
    // "二章の途中 - yyyy/mm/dd hh:nn"
    const std::string& caption = load->Caption();
    ASSERT_EQ(caption.size(), summary.size() + 3 + 16);
    EXPECT_EQ(caption.substr(0, summary.size() + 3), summary + " - ");
    std::string date = caption.substr(summary.size() + 3);
    EXPECT_EQ(date[4], '/');
    EXPECT_EQ(date[7], '/');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(date[13], ':');
  }
}

// A start-up that ends early leaves nothing that could take input, and the shut-down that
// follows touches nothing that was never built.
TEST(ShellStart, MissingMenuOrCursorEndsTheStart) {
  struct Case {
    const char* entry;
    bool sys_menu, win_menu, cursor;
  } cases[] = {
      {"data\\SysMenu.mbf", false, true, true},
      {"data\\WinMenu.mbf", true, false, true},
      {"data\\cursor.bal", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    GameFiles files;
    files.sys_menu = c.sys_menu;
    files.win_menu = c.win_menu;
    files.cursor = c.cursor;
    ShellFixture f(files);
    TMainForm& form = f.Start();
    EXPECT_TRUE(f.app.terminated);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_NE(f.boxes.shown[0].text.find(c.entry), std::string::npos) << f.boxes.shown[0].text;
    EXPECT_FALSE(f.app.OnIdle);
    form.FormDestroy(&form);
    EXPECT_FALSE(form.Player);
    EXPECT_FALSE(form.Box);
    EXPECT_EQ(f.SoundCalls().back(), "SN_Close()");
  }
}

}  // namespace
}  // namespace shell_test
