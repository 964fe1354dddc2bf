// The window's menu bar: the captions of the save slots, the setting items and their
// groups, the items the bar carries but does not wire, and the form's own handlers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "platform/file.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

using platform::MenuItem;

// A fixed time zone for the length of a test.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

bool set_mtime(const std::string& program_path, int64_t unix_seconds) {
  struct timespec times[2] = {{time_t(unix_seconds), 0}, {time_t(unix_seconds), 0}};
  return ::utimensat(AT_FDCWD, platform::resolve_path(program_path).c_str(), times, 0) == 0;
}

// 2024-03-05 06:07:30 UTC, and a moment that is still the old year in UTC.
constexpr int64_t kMarch5 = 1709618850, kNewYear = 1704038440;

std::string checked_of(MenuItem* parent) {
  std::string names;
  for (auto& item : parent->Items())
    if (item->Checked()) names += (names.empty() ? "" : ",") + item->Name;
  return names;
}

// The caption of a slot file: the summary from offset 72 to the first zero within the
// first 392 bytes, " - ", and the file's local time of last writing to the minute.
TEST(ShellMenuBar, SlotCaption) {
  ScopedTimeZone tz("JST-9");
  auto bytes_with = [](size_t size, size_t at, const std::string& text) {
    std::vector<uint8_t> b(size, 0);
    for (size_t i = 0; i < text.size() && at + i < size; ++i) b[at + i] = uint8_t(text[i]);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> contents;
    int64_t time;
    std::string caption;
  } cases[] = {
      {"a slot save", bytes_with(115248, 72, "『KESO』 体験版"), kMarch5, "『KESO』 体験版 - 2024/03/05 15:07"},
      {"local time: a new year already", bytes_with(400, 72, "二章"), kNewYear, "二章 - 2024/01/01 01:00"},
      {"72 bytes", std::vector<uint8_t>(72, 'x'), kMarch5, " - 2024/03/05 15:07"},
      {"one byte of summary", bytes_with(73, 72, "A"), kMarch5, "A - 2024/03/05 15:07"},
      {"up to the first zero", bytes_with(400, 72, std::string("abc\0def", 7)), kMarch5, "abc - 2024/03/05 15:07"},
      {"no zero in the bytes read", bytes_with(500, 72, std::string(428, 'k')), kMarch5,
       std::string(320, 'k') + " - 2024/03/05 15:07"},
      {"the file ends in the summary", bytes_with(80, 72, "12345678"), kMarch5, "12345678 - 2024/03/05 15:07"},
      {"an empty file", {}, kMarch5, " - 2024/03/05 15:07"},
  };
  ShellFixture f;
  TMainForm& form = f.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TMainForm::SlotPath(2);
    ASSERT_TRUE(platform::write_whole_file(path, c.contents.data(), c.contents.size()));
    ASSERT_TRUE(set_mtime(path, c.time));
    EXPECT_EQ(form.SlotCaption(path), c.caption);
  }
  // A slot that cannot be read has no summary; one that is gone has no date either.
  ASSERT_TRUE(platform::make_directory(TMainForm::SlotPath(3)));
  ASSERT_TRUE(set_mtime(TMainForm::SlotPath(3), kMarch5));
  EXPECT_EQ(form.SlotCaption(TMainForm::SlotPath(3)), " - 2024/03/05 15:07");
  EXPECT_EQ(form.SlotCaption(TMainForm::SlotPath(1)), " - ");
}

// The items' captions as the window shows them: UTF-8, with the mnemonic marked where the
// caption has "&" ("ﾉｰｳｪｲﾄ(N)" has none); a slot's caption as its file gives it.
TEST(ShellMenuBar, CaptionsOnTheModel) {
  ScopedTimeZone tz("JST-9");
  ShellFixture f;
  ASSERT_TRUE(platform::make_directory("Saves"));
  std::vector<uint8_t> block(400, 0);
  const std::string comment = TMainForm::kSlotComment;
  std::copy(comment.begin(), comment.end(), block.begin() + 72);
  ASSERT_TRUE(platform::write_whole_file(TMainForm::SlotPath(3), block.data(), block.size()));
  ASSERT_TRUE(set_mtime(TMainForm::SlotPath(3), kMarch5));
  TMainForm& form = f.Start();
  auto label = [](MenuItem* item) { return platform::menu_mnemonic_label(item->Caption()); };
  EXPECT_EQ(label(form.File1), u8(u8"ﾌｧｲﾙ(_F)"));
  EXPECT_EQ(label(form.SaveRootItem), u8(u8"ｾｰﾌﾞ(_S)"));
  EXPECT_EQ(label(form.TextNowaitItem), u8(u8"ﾉｰｳｪｲﾄ(N)"));
  EXPECT_EQ(label(form.BGMVolItems[2]), u8(u8"中(_2)"));
  EXPECT_EQ(label(form.SEVolItem), u8(u8"効果音音量(_W)"));
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(label(form.LoadItems[n - 1]), u8(u8"--空--"));
    EXPECT_EQ(label(form.SaveItems[n - 1]), u8(u8"--空--"));
  }
  EXPECT_EQ(label(form.LoadItems[2]), u8(u8"『KESO』 体験版 - 2024/03/05 15:07"));
  EXPECT_EQ(label(form.SaveItems[2]), u8(u8"『KESO』 体験版 - 2024/03/05 15:07"));
  EXPECT_TRUE(form.LoadItems[2]->Enabled());
  EXPECT_FALSE(form.SkipModeItem->Visible());
}

// The volume items: the setting, the sound library and the only check mark of the group.
TEST(ShellMenuBar, VolumeItems) {
  struct Case {
    const char* name;
    MenuItem* TMainForm::*parent;
    MenuItem* (TMainForm::*items)[4];
    int index;
    const char* sound;
    std::function<uint16_t(const tagSYSFILE&)> setting;
  } cases[] = {
      {"music 中", &TMainForm::BGMB2, &TMainForm::BGMVolItems, 2, "SN_SetWSMVolume(70)",
       [](const tagSYSFILE& s) { return s.BgmVolume(); }},
      {"music オフ", &TMainForm::BGMB2, &TMainForm::BGMVolItems, 0, "SN_SetWSMVolume(0)",
       [](const tagSYSFILE& s) { return s.BgmVolume(); }},
      {"voice 大", &TMainForm::VoiceVolItem, &TMainForm::VoiceVolItems, 3, "SN_SetVoiceVolume(100)",
       [](const tagSYSFILE& s) { return s.VoiceVolume(); }},
      {"effects 小", &TMainForm::SEVolItem, &TMainForm::SEVolItems, 1, "SN_SetWavVolume(40)",
       [](const tagSYSFILE& s) { return s.SeVolume(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = f.Start();
    // Another mark first, so that the click has one to move.
    MenuItem* const(&items)[4] = form.*c.items;
    items[c.index == 2 ? 3 : 2]->SetChecked(true);
    form.SysFile.SetBgmVolume(55);
    form.SysFile.SetVoiceVolume(55);
    form.SysFile.SetSeVolume(55);
    sonaru_fake::Reset();
    items[c.index]->Click();
    EXPECT_EQ(f.SoundCalls(), std::vector<std::string>{c.sound});
    EXPECT_EQ(checked_of(form.*c.parent), items[c.index]->Name);
    EXPECT_EQ(c.setting(form.SysFile), items[c.index]->Tag);
  }
}

// The text speed items set the typing speed only: the auto mode keeps its own.
TEST(ShellMenuBar, TextSpeedItems) {
  ShellFixture f;
  TMainForm& form = f.Start();
  form.Player->SetAutoTextSpeed(2);
  struct Case {
    MenuItem* item;
    int32_t speed;
  } cases[] = {{form.TextLowItem, 3}, {form.TextNowaitItem, 0}, {form.TextHighItem, 1}, {form.TextNormalItem, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->Name);
    c.item->Click();
    EXPECT_EQ(form.Player->TextSpeed, c.speed);
    EXPECT_EQ(form.SysFile.TextSpeed(), c.speed);
    EXPECT_EQ(form.Player->AutoTextSpeed, 2);
    EXPECT_EQ(checked_of(form.TextSpeedItem), c.item->Name);
  }
  EXPECT_EQ(f.SoundCalls().size(), 8u) << "no sound call beyond the start's";
}

// The two toggles: screen effects (checked = effects on), and the hidden read-skip item.
TEST(ShellMenuBar, Toggles) {
  ShellFixture f;
  TMainForm& form = f.Start();
  ASSERT_TRUE(form.ScreenEffectItem->Checked());
  form.ScreenEffectItem->Click();
  EXPECT_FALSE(form.ScreenEffectItem->Checked());
  EXPECT_EQ(form.Player->EffectLevel, 1);
  EXPECT_EQ(form.SysFile.EffectsOff(), 1);
  form.ScreenEffectItem->Click();
  EXPECT_TRUE(form.ScreenEffectItem->Checked());
  EXPECT_EQ(form.Player->EffectLevel, 0);
  EXPECT_EQ(form.SysFile.EffectsOff(), 0);

  form.Player->SkipReadLimit = false;
  form.SkipModeItem->Click();
  EXPECT_TRUE(form.SkipModeItem->Checked());
  EXPECT_TRUE(form.Player->SkipRead);
  EXPECT_EQ(form.SysFile.SkipRead(), 1);
  EXPECT_TRUE(form.Player->SkipReadLimit);
  form.SkipModeItem->Click();
  EXPECT_FALSE(form.Player->SkipRead);
  EXPECT_EQ(form.SysFile.SkipRead(), 0);
}

// Marks set from code fire no handler; and the bar and the configuration screen change the
// same settings without moving each other's marks: the bar's choice shows on the screen
// when it next opens.
TEST(ShellMenuBar, MarksAndTheConfigurationScreen) {
  ShellFixture f;
  TMainForm& form = f.Show();
  f.Frames(8);
  ASSERT_EQ(form.Mode, TMainForm::kModeGame);
  const tagSYSFILE settings = form.SysFile;
  sonaru_fake::Reset();
  form.BGMVolItems[3]->SetChecked(true);
  form.TextLowItem->SetChecked(true);
  form.ScreenEffectItem->SetChecked(false);
  form.SkipModeItem->SetChecked(true);
  EXPECT_TRUE(f.SoundCalls().empty());
  EXPECT_EQ(form.SysFile.Bytes, settings.Bytes);
  EXPECT_EQ(form.Player->TextSpeed, 1);
  EXPECT_EQ(form.Player->EffectLevel, 0);

  form.BGMVolItems[3]->Click();  // 大: 100
  form.OpenConfig();
  ASSERT_TRUE(form.ConfigMenu);
  EXPECT_TRUE(form.ConfigMenu->GetItemChecked(form.ConfigMenu->FindItem("BGM_09")));
  form.ConfigSelect(nullptr, form.ConfigMenu->FindItem("BGM_03"));
  form.ConfigSelect(nullptr, form.ConfigMenu->FindItem("MSG_Q"));
  form.ConfigSelect(nullptr, form.ConfigMenu->FindItem("RETURN"));
  EXPECT_EQ(form.SysFile.BgmVolume(), 33);
  EXPECT_EQ(checked_of(form.BGMB2), "BGMVolItem3");
  EXPECT_EQ(checked_of(form.TextSpeedItem), "TextLowItem");
  EXPECT_EQ(form.Player->TextSpeed, 0);
}

// The form's own events: resizing is refused, a double click does nothing.
TEST(ShellMenuBar, WindowEvents) {
  ShellFixture f;
  TMainForm& form = f.Start();
  ASSERT_TRUE(f.window.Events.OnCanResize && f.window.Events.OnDblClick);
  int32_t w = 1024, h = 768;
  bool resize = true;
  f.window.Events.OnCanResize(w, h, resize);
  EXPECT_FALSE(resize);
  const tagSYSFILE settings = form.SysFile;
  f.window.Events.OnDblClick();
  EXPECT_EQ(form.SysFile.Bytes, settings.Bytes);
  EXPECT_EQ(form.Mode, TMainForm::kModeFirstFrame);
}

// Handlers of the form that nothing wires: the old speed items (2, 1 and 0), the skips to
// the next jump, the exit, the configuration screen and the display switch with its pause.
TEST(ShellMenuBar, UnwiredHandlers) {
  struct Case {
    const char* name;
    std::function<void(TMainForm&, MenuItem*)> call;
    std::function<void(ShellFixture&, TMainForm&, MenuItem*)> expect;
  } cases[] = {
      {"SlowMsgItemClick", [](TMainForm& m, MenuItem* i) { m.SlowMsgItemClick(i); },
       [](ShellFixture&, TMainForm& m, MenuItem* i) {
         EXPECT_EQ(m.Player->TextSpeed, 2);
         EXPECT_TRUE(i->Checked());
       }},
      {"NormalMsgItemClick", [](TMainForm& m, MenuItem* i) { m.NormalMsgItemClick(i); },
       [](ShellFixture&, TMainForm& m, MenuItem* i) {
         EXPECT_EQ(m.Player->TextSpeed, 1);
         EXPECT_TRUE(i->Checked());
       }},
      {"FastMsgItemClick", [](TMainForm& m, MenuItem* i) { m.FastMsgItemClick(i); },
       [](ShellFixture&, TMainForm& m, MenuItem* i) {
         EXPECT_EQ(m.Player->TextSpeed, 0);
         EXPECT_EQ(m.SysFile.TextSpeed(), 1) << "the settings are not touched";
         EXPECT_TRUE(i->Checked());
       }},
      {"JumpToEndItemClick", [](TMainForm& m, MenuItem*) { m.JumpToEndItemClick(&m); },
       [](ShellFixture&, TMainForm& m, MenuItem*) { EXPECT_TRUE(m.Player->FastForward); }},
      {"HighSkipItemClick", [](TMainForm& m, MenuItem*) { m.HighSkipItemClick(&m); },
       [](ShellFixture&, TMainForm& m, MenuItem*) { EXPECT_TRUE(m.Player->FastForward); }},
      {"ScnSelItemClick", [](TMainForm& m, MenuItem*) { m.ScnSelItemClick(&m); },
       [](ShellFixture& f, TMainForm& m, MenuItem*) {
         EXPECT_FALSE(m.Player->FastForward);
         EXPECT_TRUE(f.boxes.shown.empty());
       }},
      {"Exit1Click", [](TMainForm& m, MenuItem*) { m.Exit1Click(&m); },
       [](ShellFixture& f, TMainForm&, MenuItem*) {
         ASSERT_EQ(f.boxes.shown.size(), 1u);
         EXPECT_EQ(f.boxes.shown[0].text, "ゲームを終了します。");
       }},
      {"SettingActionExecute", [](TMainForm& m, MenuItem*) { m.SettingActionExecute(&m); },
       [](ShellFixture&, TMainForm& m, MenuItem*) {
         EXPECT_EQ(m.Mode, TMainForm::kModeConfig);
         EXPECT_TRUE(m.ConfigMenu);
       }},
      {"ScreenChangeItemClick", [](TMainForm& m, MenuItem*) { m.ScreenChangeItemClick(&m); },
       [](ShellFixture& f, TMainForm& m, MenuItem*) {
         EXPECT_TRUE(m.FullScreen);
         EXPECT_TRUE(f.window.fullscreen);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = f.Start();
    f.boxes.answers.push_back(platform::MessageBoxResult::Cancel);
    MenuItem parent("parent");
    MenuItem* item = parent.Add("item", "item");
    item->RadioItem = true;
    const uint32_t before = f.clock.NowMs();
    c.call(form, item);
    c.expect(f, form, item);
    // Only the display switch pauses, for a second.
    EXPECT_EQ(f.clock.NowMs() - before, c.name == std::string("ScreenChangeItemClick") ? 1000u : 0u);
  }
}

// The game shown and run until its first page waits for a click.
TMainForm& start_game(ShellFixture& f) {
  TMainForm& form = f.Show();
  f.Frames(8);
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);
  return form;
}

std::string local_minute(const std::string& program_path) {
  struct stat st;
  if (::stat(platform::resolve_path(program_path).c_str(), &st) != 0) return "";
  struct tm lt;
  ::localtime_r(&st.st_mtime, &lt);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &lt);
  return text;
}

// Saving into a slot writes its file with the slot's comment and labels that slot's two
// items with the comment and the file's time; the other slots are left alone.
TEST(ShellMenuBar, SaveIntoASlot) {
  ScopedTimeZone tz("JST-9");
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    ShellFixture f;
    TMainForm& form = start_game(f);
    form.SaveItems[slot - 1]->Click();
    const std::string path = TMainForm::SlotPath(slot);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::read_whole_file(path, bytes));
    ASSERT_GT(bytes.size(), 392u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KEST");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[72])), "『KESO』 体験版");
    const std::string caption = std::string("『KESO』 体験版 - ") + local_minute(path);
    EXPECT_EQ(form.LoadItems[slot - 1]->Caption(), caption);
    EXPECT_EQ(form.SaveItems[slot - 1]->Caption(), caption);
    EXPECT_TRUE(form.LoadItems[slot - 1]->Enabled());
    for (int other = 1; other <= 3; ++other) {
      if (other == slot) continue;
      EXPECT_FALSE(platform::file_exists(TMainForm::SlotPath(other)));
      EXPECT_EQ(form.LoadItems[other - 1]->Caption(), "--空--");
      EXPECT_EQ(form.SaveItems[other - 1]->Caption(), "--空--");
      EXPECT_FALSE(form.LoadItems[other - 1]->Enabled());
    }
    // The game goes on where it was.
    EXPECT_EQ(form.Mode, TMainForm::kModeGame);
    EXPECT_FALSE(form.Player->Paused);
  }
}

// A save that cannot be written leaves the slot's items as they were.
TEST(ShellMenuBar, SaveThatCannotBeWritten) {
  ShellFixture f;
  TMainForm& form = start_game(f);
  ASSERT_TRUE(std::filesystem::remove_all(platform::resolve_path("Saves")) > 0);
  ASSERT_TRUE(platform::write_whole_file("Saves", "x", 1));
  form.SaveItems[0]->Click();
  EXPECT_FALSE(platform::file_exists(TMainForm::SlotPath(1)));
  EXPECT_EQ(form.SaveItems[0]->Caption(), "--空--");
  EXPECT_FALSE(form.LoadItems[0]->Enabled());
}

// Loading a slot takes the game back to where it was saved, running in mode 6; a file that
// vanished does nothing, and one the player refuses leaves the game as it was.
TEST(ShellMenuBar, LoadASlot) {
  ShellFixture f;
  TMainForm& form = start_game(f);
  TScnPlay& p = *form.Player;
  form.SaveItems[1]->Click();
  const int32_t saved_pos = p.ScriptPos, saved_wait = p.WaitState;
  // On past the click wait.
  p.MouseDown(platform::kMouseLeft, 0, 100, 100);
  f.Frames(40);
  ASSERT_NE(p.ScriptPos, saved_pos);

  // Refused: not a save block. Nothing stops, nothing moves.
  const std::vector<uint8_t> refused = {'K', 'E', 'S', 'T', 0, 0};
  ASSERT_TRUE(platform::write_whole_file(TMainForm::SlotPath(3), refused.data(), refused.size()));
  form.LoadItems[2]->SetEnabled(true);
  const int32_t pos = p.ScriptPos;
  form.LoadItems[2]->Click();
  EXPECT_EQ(p.ScriptPos, pos);
  EXPECT_TRUE(p.Running);
  EXPECT_TRUE(p.OnEnd);
  // Gone since the item was enabled: nothing either.
  ASSERT_TRUE(platform::make_directory("Saves"));
  form.LoadItems[0]->SetEnabled(true);
  form.LoadItems[0]->Click();
  EXPECT_EQ(p.ScriptPos, pos);
  EXPECT_TRUE(p.Running);

  form.LoadItems[1]->Click();
  EXPECT_EQ(p.ScriptPos, saved_pos);
  EXPECT_EQ(p.WaitState, saved_wait);
  EXPECT_TRUE(p.Running);
  EXPECT_FALSE(p.Paused);
  EXPECT_TRUE(p.OnEnd) << "the end of the loaded scenario is the shell's again";
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);
  EXPECT_FALSE(form.WinMenu->Locked);
}

// A slot loaded while a screen is open over the game (the system menu, a dialog, the
// configuration screen, the extras): the screen goes as its own close would, the opening
// movie is stopped first, the staff roll ends with its clip switched off and the extras'
// menus are deleted; the loaded game then runs in mode 6 with its menus, unpaused. A
// refused file closes nothing.
TEST(ShellMenuBar, LoadLeavesTheScreensOpenOverTheGame) {
  struct Case {
    const char* name;
    std::function<void(ShellFixture&, TMainForm&)> open;
    std::function<void(TMainForm&)> expect;
  } cases[] = {
      {"configuration screen", [](ShellFixture&, TMainForm& m) { m.OpenConfig(); },
       [](TMainForm& m) {
         EXPECT_FALSE(m.ConfigMenu);
         EXPECT_FALSE(m.TitlePaused);
       }},
      {"system menu", [](ShellFixture&, TMainForm& m) { m.OpenSysMenu(); },
       [](TMainForm& m) {
         EXPECT_FALSE(m.SysMenu->Visible);
         EXPECT_TRUE(m.WinMenu->Enabled);
       }},
      {"exit dialog",
       [](ShellFixture&, TMainForm& m) {
         m.OpenSysMenu();
         m.SysMenuSelect(nullptr, 4);
         ASSERT_TRUE(m.DialogMenu);
       },
       [](TMainForm& m) { EXPECT_FALSE(m.DialogMenu); }},
      {"title dialog over the title",
       [](ShellFixture&, TMainForm& m) {
         m.ReturnToTitle(false);
         m.DialogKind = TMainForm::kDialogTitle;
         m.OpenDialog(TMainForm::kTitleDialog, true);
         ASSERT_TRUE(m.DialogMenu);
       },
       [](TMainForm& m) {
         EXPECT_FALSE(m.DialogMenu);
         EXPECT_FALSE(m.TitlePaused);
       }},
      {"configuration screen from the system menu",
       [](ShellFixture&, TMainForm& m) {
         m.OpenSysMenu();
         m.SysMenuSelect(nullptr, 2);
         ASSERT_TRUE(m.ConfigMenu);
       },
       [](TMainForm& m) {
         EXPECT_FALSE(m.ConfigMenu);
         EXPECT_FALSE(m.SysMenu->Visible);
       }},
      {"opening movie",
       [](ShellFixture& f, TMainForm& m) {
         ASSERT_TRUE(platform::write_whole_file(f.game.File("relumo_op.mpg"), "movie", 5));
         f.movies.script = std::vector<platform::SampleUpdate>(100, platform::SampleUpdate::NewFrame);
         m.ReturnToTitle(true);
         f.Frames(2);
         ASSERT_EQ(m.SubMode, 1);
         ASSERT_TRUE(m.Box->MoviePlaying);
       },
       [](TMainForm& m) {
         EXPECT_FALSE(m.Box->MoviePlaying);
         EXPECT_FALSE(m.Box->MovieOpen);
       }},
      {"staff roll",
       [](ShellFixture&, TMainForm& m) {
         m.Mode = TMainForm::kModeStaffRoll;
         m.SubMode = TMainForm::kRollRunning;
         m.Box->SizeOverrideOn = true;
       },
       [](TMainForm& m) {
         EXPECT_FALSE(m.Box->SizeOverrideOn);
         EXPECT_EQ(m.SubMode, TMainForm::kRollIdle);
       }},
      {"extras",
       [](ShellFixture&, TMainForm& m) {
         // Any two menus stand for the extras' frame and page.
         m.Mode = TMainForm::kModeExtrasList;
         m.ExtrasMenu.reset(m.Player->LoadMenu("data\\SysMenu.mbf"));
         m.ExtrasPageMenu.reset(m.Player->LoadMenu("data\\WinMenu.mbf"));
         ASSERT_TRUE(m.ExtrasMenu && m.ExtrasPageMenu);
       },
       [](TMainForm& m) { EXPECT_FALSE(m.ExtrasMenu || m.ExtrasPageMenu); }},
  };
  for (bool refused : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (refused ? ", refused" : ""));
      ShellFixture f;
      TMainForm& form = start_game(f);
      form.SaveItems[0]->Click();
      if (refused) {
        const std::vector<uint8_t> bad(200, 0);
        ASSERT_TRUE(platform::write_whole_file(TMainForm::SlotPath(1), bad.data(), bad.size()));
      }
      c.open(f, form);
      const int32_t mode = form.Mode;
      form.LoadItems[0]->Click();
      if (refused) {
        const std::string name = c.name;
        EXPECT_EQ(form.Mode, mode);
        EXPECT_EQ(bool(form.ConfigMenu), name.find("configuration screen") == 0);
        EXPECT_EQ(bool(form.DialogMenu), name.find("dialog") != std::string::npos);
        EXPECT_EQ(form.SysMenu->Visible, name == "system menu");
        EXPECT_EQ(form.Box->MoviePlaying, c.name == std::string("opening movie"));
        EXPECT_EQ(form.Box->SizeOverrideOn, c.name == std::string("staff roll"));
        EXPECT_EQ(bool(form.ExtrasMenu), c.name == std::string("extras"));
        continue;
      }
      c.expect(form);
      EXPECT_EQ(form.Mode, TMainForm::kModeGame);
      EXPECT_FALSE(form.Player->Paused);
      EXPECT_TRUE(form.Player->Running);
      EXPECT_FALSE(form.WinMenu->Locked);
      EXPECT_FALSE(form.SysMenu->Locked);
      // The game runs on from the load.
      f.Frames(3);
      EXPECT_EQ(form.Mode, TMainForm::kModeGame);
    }
  }
}

}  // namespace
}  // namespace shell_test
