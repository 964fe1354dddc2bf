// The configuration screen over a running game: what it marks when it opens, what each
// button changes, the font applied when it closes, and how it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/presentation/text/font_cash.h"
#include "platform/testing/fake_glyph_service.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

using Names = std::set<std::string>;

const char kGothic[] = "ＭＳ ゴシック";
const char kMincho[] = "ＭＳ 明朝";

// The window shown and the frames run until the game's first page is on screen.
TMainForm& start_game(ShellFixture& f) {
  TMainForm& form = f.Show();
  f.Frames(8);
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);
  return form;
}

Names checked_buttons(const TMenuMan& m) {
  Names names;
  for (const auto& item : m.Items)
    if (item->Checked) names.insert(item->Name);
  return names;
}

// What the screen marks with the default settings.
Names default_marks() {
  return {"ASKIP", "MSG_F",  "AUTO_03", "BGM_ON", "SE_ON",  "VOICE_ON",
          "BGM_06", "SE_06", "VOICE_06", "EFF_N", "WINDOW", "CUR_S"};
}

Names with(Names names, const std::vector<std::string>& removed, const std::vector<std::string>& added) {
  for (const std::string& n : removed) names.erase(n);
  names.insert(added.begin(), added.end());
  return names;
}

void click(TMainForm& form, const std::string& button) {
  ASSERT_TRUE(form.ConfigMenu);
  int32_t i = form.ConfigMenu->FindItem(button);
  ASSERT_GE(i, 0) << button;
  form.ConfigSelect(nullptr, i);
}

const uint8_t* screen_pixel(TMainForm& form, int32_t x, int32_t y) {
  return TDIBBox::PixelAddress(form.Box->Screen, x, y);
}

// Opening over the game saves the screen, pauses the game, locks its menus and marks the
// settings; a right click closes it exactly as "RETURN" does: the screen, the mode, the
// pause that the system menu found and the menus come back. Opened over the title or a
// replayed scene it locks nothing, and only over the game or a replay does it unlock them
// when it closes.
TEST(ShellConfig, OpensAndCloses) {
  struct Case {
    const char* name;
    int32_t mode;
    bool right_click;
    bool prev_paused;
    bool locked_before, locked_while_open, locked_after;
  } cases[] = {
      {"game, right click", TMainForm::kModeGame, true, false, false, true, false},
      {"game, RETURN", TMainForm::kModeGame, false, false, false, true, false},
      {"game paused before the system menu", TMainForm::kModeGame, false, true, false, true, false},
      {"title", TMainForm::kModeTitle, true, false, true, true, true},
      {"scene replay", TMainForm::kModeSceneReplay, false, false, false, false, false},
      {"scene replay, menus locked", TMainForm::kModeSceneReplay, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = start_game(f);
    form.Mode = c.mode;
    form.SysMenuPrevPaused = c.prev_paused;
    form.WinMenu->SetLocked(c.locked_before);
    form.SysMenu->SetLocked(c.locked_before);
    const uint8_t before[3] = {screen_pixel(form, 15, 15)[0], screen_pixel(form, 15, 15)[1],
                               screen_pixel(form, 15, 15)[2]};
    f.desktop.cursors.clear();
    form.Player->RedrawRequest = false;

    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    EXPECT_EQ(form.Mode, TMainForm::kModeConfig);
    EXPECT_EQ(form.ReturnMode, c.mode);
    EXPECT_TRUE(form.Player->Paused);
    EXPECT_TRUE(form.TitlePaused);
    EXPECT_EQ(form.WinMenu->Locked, c.locked_while_open);
    EXPECT_EQ(form.SysMenu->Locked, c.locked_while_open);
    EXPECT_TRUE(form.ConfigMenu->CancelOnRightClick);
    EXPECT_EQ(checked_buttons(*form.ConfigMenu), default_marks());
    EXPECT_EQ(f.desktop.cursors,
              (std::vector<platform::PointerShape>{platform::PointerShape::HourGlass, platform::PointerShape::Game}));
    EXPECT_TRUE(form.Player->RedrawRequest);
    // The screen shows the panel; the store keeps what was under it.
    EXPECT_EQ(screen_pixel(form, 15, 15)[1], 30);
    EXPECT_EQ(TDIBBox::PixelAddress(form.StoreUnit, 15, 15)[1], before[1]);

    if (c.right_click)
      EXPECT_TRUE(form.ConfigMenu->MouseDown(nullptr, platform::kMouseRight, 0, 700, 500));
    else
      click(form, "RETURN");
    EXPECT_FALSE(form.ConfigMenu);
    EXPECT_EQ(form.Mode, c.mode);
    EXPECT_EQ(form.Player->Paused, c.prev_paused);
    EXPECT_FALSE(form.TitlePaused);
    EXPECT_EQ(form.WinMenu->Locked, c.locked_after);
    EXPECT_EQ(form.SysMenu->Locked, c.locked_after);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(screen_pixel(form, 15, 15)[i], before[i]);
    EXPECT_EQ(form.FontName, kGothic);
  }
}

// The marks follow the settings: the auto wait in tens limited to 0 … 7, the volumes in
// elevenths limited to 0 … 9, the mute bits (music 1, voice 2, effects 4), and values
// without a button mark nothing in their group.
TEST(ShellConfig, MarksTheSettings) {
  struct Case {
    const char* name;
    std::function<void(TMainForm&)> set;
    std::vector<std::string> removed, added;
  } cases[] = {
      {"auto wait 80", [](TMainForm& m) { m.SysFile.SetAutoWait(80); }, {"AUTO_03"}, {"AUTO_07"}},
      {"auto wait 90", [](TMainForm& m) { m.SysFile.SetAutoWait(90); }, {"AUTO_03"}, {"AUTO_07"}},
      {"auto wait 9", [](TMainForm& m) { m.SysFile.SetAutoWait(9); }, {"AUTO_03"}, {"AUTO_00"}},
      {"music volume 100", [](TMainForm& m) { m.SysFile.SetBgmVolume(100); }, {"BGM_06"}, {"BGM_09"}},
      {"effect volume 10", [](TMainForm& m) { m.SysFile.SetSeVolume(10); }, {"SE_06"}, {"SE_00"}},
      {"voice volume 44", [](TMainForm& m) { m.SysFile.SetVoiceVolume(44); }, {"VOICE_06"}, {"VOICE_04"}},
      {"music muted", [](TMainForm& m) { m.SysFile.SetMute(1); }, {"BGM_ON"}, {"BGM_OFF"}},
      {"voice muted", [](TMainForm& m) { m.SysFile.SetMute(2); }, {"VOICE_ON"}, {"VOICE_OFF"}},
      {"effects muted", [](TMainForm& m) { m.SysFile.SetMute(4); }, {"SE_ON"}, {"SE_OFF"}},
      {"text speed 0", [](TMainForm& m) { m.SysFile.SetTextSpeed(0); }, {"MSG_F"}, {"MSG_Q"}},
      {"text speed 3", [](TMainForm& m) { m.SysFile.SetTextSpeed(3); }, {"MSG_F"}, {"MSG_S"}},
      {"text speed 4", [](TMainForm& m) { m.SysFile.SetTextSpeed(4); }, {"MSG_F"}, {}},
      {"effects off", [](TMainForm& m) { m.SysFile.SetEffectsOff(1); }, {"EFF_N"}, {"EFF_F"}},
      {"effects 2", [](TMainForm& m) { m.SysFile.SetEffectsOff(2); }, {"EFF_N"}, {}},
      {"system arrow", [](TMainForm& m) { m.SysFile.SetSystemCursor(1); }, {"CUR_S"}, {"CUR_N"}},
      {"full screen", [](TMainForm& m) { m.FullScreen = true; }, {"WINDOW"}, {"SCREEN"}},
      {"read skip", [](TMainForm& m) { m.Player->SkipRead = true; }, {"ASKIP"}, {"RSKIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = start_game(f);
    c.set(form);
    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    EXPECT_EQ(checked_buttons(*form.ConfigMenu), with(default_marks(), c.removed, c.added));
  }
}

// Each button changes its setting at once, in the settings record, the player and the
// sound library, and moves the mark within its own group only. The on/off buttons are no
// volume buttons.
TEST(ShellConfig, ButtonsChangeTheSettings) {
  using Check = std::function<void(TMainForm&)>;
  struct Case {
    const char* button;
    std::function<void(TMainForm&)> before;  // a setting other than the default
    std::vector<std::string> sound;
    std::vector<std::string> removed, added;  // marks, against the default ones
    Check expect;
  } cases[] = {
      {"AUTO_09", nullptr, {}, {"AUTO_03"}, {"AUTO_09"}, [](TMainForm& m) {
         EXPECT_EQ(m.SysFile.AutoWait(), 90);
         EXPECT_EQ(m.Player->AutoWait, 90);
       }},
      {"BGM_06", nullptr, {"SN_SetWSMVolume(66)"}, {}, {}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.BgmVolume(), 66); }},
      {"SE_03", nullptr, {"SN_SetWavVolume(33)"}, {"SE_06"}, {"SE_03"},
       [](TMainForm& m) { EXPECT_EQ(m.SysFile.SeVolume(), 33); }},
      {"VOICE_09", nullptr, {"SN_SetVoiceVolume(99)"}, {"VOICE_06"}, {"VOICE_09"},
       [](TMainForm& m) { EXPECT_EQ(m.SysFile.VoiceVolume(), 99); }},
      {"BGM_OFF", nullptr, {"SN_SetWSMEnabled(0)"}, {"BGM_ON"}, {"BGM_OFF"}, [](TMainForm& m) {
         EXPECT_EQ(m.SysFile.Mute(), 1);
         EXPECT_EQ(m.SysFile.BgmVolume(), 70);
       }},
      {"BGM_ON", [](TMainForm& m) { m.SysFile.SetMute(7); }, {"SN_SetWSMEnabled(1)"}, {"SE_ON", "VOICE_ON"},
       {"SE_OFF", "VOICE_OFF"}, [](TMainForm& m) {
         EXPECT_EQ(m.SysFile.Mute(), 6);
         EXPECT_EQ(m.SysFile.BgmVolume(), 70);
       }},
      {"SE_OFF", nullptr, {"SN_SetWavEnabled(0)"}, {"SE_ON"}, {"SE_OFF"},
       [](TMainForm& m) { EXPECT_EQ(m.SysFile.Mute(), 4); }},
      {"VOICE_OFF", nullptr, {"SN_SetVoiceEnabled(0)"}, {"VOICE_ON"}, {"VOICE_OFF"},
       [](TMainForm& m) { EXPECT_EQ(m.SysFile.Mute(), 2); }},
      {"MSG_S", nullptr, {}, {"MSG_F"}, {"MSG_S"}, [](TMainForm& m) {
         EXPECT_EQ(m.SysFile.TextSpeed(), 3);
         EXPECT_EQ(m.Player->TextSpeed, 3);
         EXPECT_EQ(m.Player->AutoTextSpeed, 3);
       }},
      {"MSG_Q", nullptr, {}, {"MSG_F"}, {"MSG_Q"}, [](TMainForm& m) {
         EXPECT_EQ(m.SysFile.TextSpeed(), 0);
         EXPECT_EQ(m.Player->AutoTextSpeed, 0);
       }},
      {"RSKIP", nullptr, {}, {"ASKIP"}, {"RSKIP"}, [](TMainForm& m) { EXPECT_TRUE(m.Player->SkipRead); }},
      {"EFF_F", nullptr, {}, {"EFF_N"}, {"EFF_F"}, [](TMainForm& m) {
         EXPECT_EQ(m.SysFile.EffectsOff(), 1);
         EXPECT_EQ(m.Player->EffectLevel, 1);
       }},
      // "CUR_N" is the system's arrow, "CUR_S" the game's cursor.
      {"CUR_N", nullptr, {}, {"CUR_S"}, {"CUR_N"}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.SystemCursor(), 1); }},
      {"CUR_S", [](TMainForm& m) { m.SysFile.SetSystemCursor(1); }, {}, {}, {},
       [](TMainForm& m) { EXPECT_EQ(m.SysFile.SystemCursor(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ShellFixture f;
    TMainForm& form = start_game(f);
    if (c.before) c.before(form);
    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    sonaru_fake::Reset();
    f.desktop.cursors.clear();
    form.Player->RedrawRequest = false;
    click(form, c.button);
    EXPECT_EQ(f.SoundCalls(), c.sound);
    EXPECT_EQ(checked_buttons(*form.ConfigMenu), with(default_marks(), c.removed, c.added));
    c.expect(form);
    // Drawn again at once: the clicked button shows its checked look.
    const TDIBUnit* n = form.ConfigMenu->Items[size_t(form.ConfigMenu->FindItem(c.button))]->ImageN;
    EXPECT_EQ(screen_pixel(form, n->X + 2, n->Y + 2)[1], 220);
    EXPECT_TRUE(form.Player->RedrawRequest);
    if (std::string(c.button).rfind("CUR_", 0) == 0)
      EXPECT_EQ(f.desktop.cursors, std::vector<platform::PointerShape>{c.button == std::string("CUR_N")
                                                                           ? platform::PointerShape::Arrow
                                                                           : platform::PointerShape::Game});
    else
      EXPECT_TRUE(f.desktop.cursors.empty());
    // Every change but the font is made already; closing keeps it.
    click(form, "RETURN");
    c.expect(form);
  }
}

// The number of a numbered button sits in the two characters after its prefix; one that is
// not a number counts as 0, and a number outside 0 … 9 unchecks the whole group and changes
// nothing.
TEST(ShellConfig, NumberedButtons) {
  GameFiles files;
  files.config_extra = {"AUTO_12", "AUTO_1", "AUTO_x5", "BGM_-3", "SE_7", "VOICE_10"};
  struct Case {
    const char* button;
    const char* group;
    std::vector<std::string> marked;  // in the group
    std::vector<std::string> sound;
    std::function<void(TMainForm&)> expect;
  } cases[] = {
      {"AUTO_12", "AUTO_", {}, {}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.AutoWait(), 30); }},
      {"AUTO_1", "AUTO_", {"AUTO_01"}, {}, [](TMainForm& m) { EXPECT_EQ(m.Player->AutoWait, 10); }},
      {"AUTO_x5", "AUTO_", {"AUTO_00"}, {}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.AutoWait(), 0); }},
      {"BGM_-3", "BGM_", {}, {}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.BgmVolume(), 70); }},
      {"SE_7", "SE_", {"SE_07"}, {"SN_SetWavVolume(77)"}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.SeVolume(), 77); }},
      {"VOICE_10", "VOICE_", {}, {}, [](TMainForm& m) { EXPECT_EQ(m.SysFile.VoiceVolume(), 70); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ShellFixture f(files);
    TMainForm& form = start_game(f);
    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    sonaru_fake::Reset();
    click(form, c.button);
    Names in_group;
    for (int i = 0; i < 10; ++i) {
      std::string name = c.group + std::string("0") + std::to_string(i);
      if (form.ConfigMenu->GetItemChecked(form.ConfigMenu->FindItem(name))) in_group.insert(name);
    }
    EXPECT_EQ(in_group, Names(c.marked.begin(), c.marked.end()));
    EXPECT_EQ(f.SoundCalls(), c.sound);
    c.expect(form);
  }
}

// Buttons that the image set lacks are skipped wherever they are named; without "RETURN"
// the screen still closes with a right click.
TEST(ShellConfig, MissingButtonsAreSkipped) {
  GameFiles files;
  files.config_left_out = {"ASKIP", "BGM_06", "BGM_09", "WINDOW", "RETURN", "SE_ON"};
  ShellFixture f(files);
  TMainForm& form = start_game(f);
  form.OpenConfig();
  ASSERT_TRUE(form.ConfigMenu);
  EXPECT_EQ(checked_buttons(*form.ConfigMenu), with(default_marks(), {"ASKIP", "BGM_06", "WINDOW", "SE_ON"}, {}));
  click(form, "BGM_03");
  click(form, "SE_OFF");
  click(form, "RSKIP");
  EXPECT_EQ(checked_buttons(*form.ConfigMenu),
            with(default_marks(), {"ASKIP", "BGM_06", "WINDOW", "SE_ON"}, {"BGM_03", "SE_OFF", "RSKIP"}));
  EXPECT_EQ(form.SysFile.BgmVolume(), 33);
  EXPECT_TRUE(form.ConfigMenu->MouseDown(nullptr, platform::kMouseRight, 0, 10, 10));
  EXPECT_FALSE(form.ConfigMenu);
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);
}

// Without its image set the screen goes back at once, as its close would: the game's mode,
// its pause, its menus and the title's clock come back, and the game runs on.
TEST(ShellConfig, WithoutItsImageSet) {
  GameFiles files;
  files.config_menu = false;
  ShellFixture f(files);
  TMainForm& form = start_game(f);
  f.boxes.shown.clear();
  form.OpenConfig();
  EXPECT_FALSE(form.ConfigMenu);
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);
  EXPECT_FALSE(form.Player->Paused);
  EXPECT_FALSE(form.TitlePaused);
  EXPECT_FALSE(form.WinMenu->Locked);
  EXPECT_FALSE(form.SysMenu->Locked);
  // The archive reader says which file is missing.
  ASSERT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_EQ(f.desktop.cursors.back(), platform::PointerShape::Game);
  f.Frames(3);
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);
}

// The font buttons step through the list without wrapping; the face is applied to every
// layout, the box font and the settings when the screen closes, whichever way, and a face
// chosen and given back is applied all the same (the glyph caches forget their glyphs).
TEST(ShellConfig, FontChoice) {
  struct Case {
    const char* name;
    std::vector<std::string> buttons;
    const char* close;
    const char* face;
    int32_t index;
    bool applied;
  } cases[] = {
      {"previous at the first face", {"FONT_P"}, "RETURN", kGothic, 0, false},
      {"next", {"FONT_N"}, "RETURN", kMincho, 1, true},
      {"next at the last face", {"FONT_N", "FONT_N"}, "RETURN", kMincho, 1, true},
      {"next, then previous", {"FONT_N", "FONT_P"}, "RETURN", kGothic, 0, true},
      {"next, then the title", {"FONT_N"}, "TITLE", kMincho, 1, true},
      {"next, then a right click", {"FONT_N"}, nullptr, kMincho, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = start_game(f);
    // A glyph in the cache of the framed layout, drawn before the screen opens.
    tagTXTLAYOUT* framed = form.Box->FindTextLayout("イベント");
    ASSERT_TRUE(framed && framed->Cache);
    form.Box->BeginText(framed, 0, "あ");
    form.Box->DrawLayoutText(nullptr, framed);
    const int slot = TFontCash::IndexOf(0x82A0);
    ASSERT_NE(framed->Cache->Index[slot], nullptr);

    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    for (const std::string& b : c.buttons) click(form, b);
    EXPECT_EQ(form.FontIndex, c.index);
    EXPECT_EQ(form.FontName, kGothic) << "applied only on closing";
    if (c.close)
      click(form, c.close);
    else
      form.ConfigMenu->MouseDown(nullptr, platform::kMouseRight, 0, 0, 0);
    EXPECT_FALSE(form.ConfigMenu);
    EXPECT_EQ(form.FontName, c.face);
    EXPECT_EQ(form.SysFile.FontFace(), c.applied ? c.face : "");
    EXPECT_EQ(form.Box->BoxFont->Name, c.applied ? c.face : kGothic);
    EXPECT_EQ(framed->Cache->Index[slot] == nullptr, c.applied);
    for (int32_t i = 0; i < form.Box->GetTextLayoutCount(); ++i) {
      const tagTXTLAYOUT* l = form.Box->GetTextLayout(i);
      SCOPED_TRACE(l->Name);
      // Unapplied, the layouts keep the faces of the table.
      EXPECT_EQ(l->Font->Name, c.applied ? c.face : (l->Name == "イベント" ? kGothic : kMincho));
    }
    if (c.close && std::string(c.close) == "TITLE") {
      EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
      EXPECT_EQ(form.SubMode, 2);
    } else {
      EXPECT_EQ(form.Mode, TMainForm::kModeGame);
    }
  }
}

// After a change of face each glyph cache keeps the cells of the font it was made for, and
// a glyph of the new face that is larger than its cell is cut to it.
TEST(ShellConfig, FontChangeKeepsTheCells) {
  platform::FakeGlyphService glyphs;
  // The framed layout's face (the game's default) is the smaller one.
  TEXTMETRICA large = glyphs.metrics;
  large.tmHeight = 40;
  large.tmAscent = 32;
  large.tmDescent = 8;
  large.tmMaxCharWidth = 40;
  glyphs.face_metrics[kMincho] = large;
  auto block = [](int w, int h, int advance) {
    platform::FakeGlyphService::Glyph g;
    g.width = w;
    g.height = h;
    g.origin_y = h - 2;
    g.advance = advance;
    g.levels.assign(size_t(w) * size_t(h), 64);
    return g;
  };
  glyphs.glyphs[0x82A0] = block(20, 20, 24);
  glyphs.face_glyphs[kMincho][0x82A0] = block(36, 36, 40);
  platform::ScopedGlyphService installed(&glyphs);

  ShellFixture f;
  TMainForm& form = start_game(f);
  tagTXTLAYOUT* framed = form.Box->FindTextLayout("イベント");
  ASSERT_TRUE(framed && framed->Cache);
  TFontCash* cache = framed->Cache;
  ASSERT_EQ(cache->Height, 26);
  ASSERT_EQ(cache->MaxWidth, 24);
  const int slot = TFontCash::IndexOf(0x82A0);

  form.OpenConfig();
  click(form, "FONT_N");
  click(form, "RETURN");
  ASSERT_EQ(framed->Font->Name, kMincho);
  glyphs.requests.clear();
  form.Box->BeginText(framed, 0, "あ");
  form.Box->DrawLayoutText(nullptr, framed);
  EXPECT_EQ(framed->Cache, cache);
  EXPECT_EQ(cache->Height, 26);
  EXPECT_EQ(cache->MaxWidth, 24);
  ASSERT_NE(cache->Index[slot], nullptr);
  // Rendered from the new face, cut to 24 x 26 and framed by its ring.
  EXPECT_GE(glyphs.Renders(0x82A0), 1);
  EXPECT_EQ(glyphs.requests.back().face, kMincho);
  EXPECT_EQ(cache->Index[slot]->Glyph.gmBlackBoxX, 26u);
  EXPECT_EQ(cache->Index[slot]->Glyph.gmBlackBoxY, 28u);
}

// The display buttons are marked before the switch is tried, whatever it does.
TEST(ShellConfig, DisplayButtons) {
  struct Case {
    const char* name;
    bool start_full, mode_ok;
    const char* button;
    bool full_after;
  } cases[] = {
      {"to full screen", false, true, "SCREEN", true},
      {"full screen refused", false, false, "SCREEN", false},
      {"back to the window", true, true, "WINDOW", false},
      {"full screen already", true, true, "SCREEN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = start_game(f);
    if (c.start_full) form.EnterFullScreen();
    ASSERT_EQ(form.FullScreen, c.start_full);
    f.desktop.mode_ok = c.mode_ok;
    f.desktop.tested.clear();
    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    click(form, c.button);
    EXPECT_EQ(form.FullScreen, c.full_after);
    EXPECT_EQ(f.window.fullscreen, c.full_after);
    EXPECT_EQ(form.SysFile.FullScreen(), c.full_after ? 1 : 0);
    EXPECT_TRUE(form.ConfigMenu->GetItemChecked(form.ConfigMenu->FindItem(c.button)));
    const char* other = c.button == std::string("SCREEN") ? "WINDOW" : "SCREEN";
    EXPECT_FALSE(form.ConfigMenu->GetItemChecked(form.ConfigMenu->FindItem(other)));
    // Only a switch to full screen is tried.
    EXPECT_EQ(f.desktop.tested.size(), !c.start_full && c.button == std::string("SCREEN") ? 1u : 0u);
  }
}

// The sample of the chosen face is written in the layout "設定" after every drawing of the
// screen; the shell makes no such layout, and without it nothing is written.
TEST(ShellConfig, FontSample) {
  for (bool layout : {false, true}) {
    SCOPED_TRACE(layout ? "with the layout" : "without it");
    ShellFixture f;
    TMainForm& form = start_game(f);
    tagTXTLAYOUT* sample = nullptr;
    if (layout) {
      sample = form.Box->NewTextLayout();
      sample->Name = "設定";
      sample->Font->Name = kGothic;
      sample->Font->Height = -24;
      sample->X = 20;
      sample->Y = 170;
      sample->Columns = 16;
      sample->Rows = 1;
      form.Box->UpdateLayoutRect(sample);
    }
    // Pixels of the sample's area other than the panel's colour.
    auto inked = [&] {
      int n = 0;
      for (int y = 170; y < 200; ++y)
        for (int x = 20; x < 440; ++x) n += screen_pixel(form, x, y)[1] != 30 ? 1 : 0;
      return n;
    };
    auto checksum = [&] {
      uint32_t sum = 0;
      for (int y = 170; y < 200; ++y)
        for (int x = 20; x < 440; ++x) sum = sum * 31 + screen_pixel(form, x, y)[0];
      return sum;
    };
    form.OpenConfig();
    ASSERT_TRUE(form.ConfigMenu);
    if (!layout) {
      EXPECT_EQ(inked(), 0);
      click(form, "FONT_N");
      EXPECT_EQ(inked(), 0);
      continue;
    }
    EXPECT_GT(inked(), 50);
    uint32_t gothic = checksum();
    click(form, "FONT_N");
    EXPECT_EQ(sample->Font->Name, kMincho);
    EXPECT_GT(inked(), 50);
    EXPECT_NE(checksum(), gothic);
    click(form, "FONT_P");
    EXPECT_EQ(sample->Font->Name, kGothic);
    EXPECT_EQ(checksum(), gothic);
  }
}

}  // namespace
}  // namespace shell_test
