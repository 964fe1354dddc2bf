// TMainForm: the configuration screen, one button menu over the paused game on which the
// player changes the settings. Each setting is a group of buttons of which the current one
// is drawn checked; a click takes effect at once (the player, the sound library, the
// display, the pointer and the settings record), except the font, which is applied to every
// layout when the screen closes.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "program/item_names.h"
#include "program/main_form.h"
#include "sound/sonaru.h"

const char TMainForm::kConfigMenuPath[] = "Data\\コンフィグ.mbf";

using shell_items::name_number;
using shell_items::numbered;
using shell_items::starts_with;

namespace {

// The layout in which the screen writes the chosen face as a sample. The shell creates no
// layout of that name, so without one the sample is simply not drawn.
const char kSampleLayout[] = "設定";

constexpr int32_t kAutoWaitStep = 10, kVolumeStep = 11;
constexpr int32_t kNumberedButtons = 10;

int32_t limited(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void TMainForm::OpenConfig() {
  // 1.
  ShowBusyCursor();
  SaveScreen();
  // 2.
  FontChanged = false;
  PendingFont = FontName;
  TitlePaused = true;
  // 3.
  if (Player) Player->SetPause(true);
  // 4.
  ReturnMode = Mode;
  Mode = kModeConfig;
  if (ReturnMode == kModeGame) {
    if (WinMenu) WinMenu->SetLocked(true);
    if (SysMenu) SysMenu->SetLocked(true);
  }
  // 5.
  if (!ConfigMenu && Player) ConfigMenu.reset(Player->LoadMenu(kConfigMenuPath));
  if (!ConfigMenu) {
    // The archive reader has reported the missing set: nothing could ever leave mode 15, so
    // the screen goes back at once as its own close would.
    CloseConfig();
    RestoreCursor();
    return;
  }
  TMenuMan& m = *ConfigMenu;
  // 6.
  m.OnSelect = [this](void* s, int32_t i) { ConfigSelect(s, i); };
  m.OnDraw = [this](TMenuMan* menu) { ConfigDraw(menu); };
  // 7. Names that the set lacks are found nowhere and skipped.
  auto mark = [&m](const std::string& name) { m.SetItemChecked(m.FindItem(name), true); };
  mark(Player->SkipRead ? "RSKIP" : "ASKIP");
  static const char* const kSpeedButtons[4] = {"MSG_Q", "MSG_F", "MSG_N", "MSG_S"};
  if (SysFile.TextSpeed() < 4) mark(kSpeedButtons[SysFile.TextSpeed()]);
  mark(numbered("AUTO_", limited(SysFile.AutoWait() / kAutoWaitStep, 0, 7)));
  const uint8_t mute = SysFile.Mute();
  mark(mute & tagSYSFILE::kMuteMusic ? "BGM_OFF" : "BGM_ON");
  mark(mute & tagSYSFILE::kMuteEffects ? "SE_OFF" : "SE_ON");
  mark(mute & tagSYSFILE::kMuteVoice ? "VOICE_OFF" : "VOICE_ON");
  mark(numbered("BGM_", limited(SysFile.BgmVolume() / kVolumeStep, 0, 9)));
  mark(numbered("SE_", limited(SysFile.SeVolume() / kVolumeStep, 0, 9)));
  mark(numbered("VOICE_", limited(SysFile.VoiceVolume() / kVolumeStep, 0, 9)));
  if (SysFile.EffectsOff() == 0) mark("EFF_N");
  else if (SysFile.EffectsOff() == 1) mark("EFF_F");
  mark(FullScreen ? "SCREEN" : "WINDOW");
  mark(SysFile.SystemCursor() ? "CUR_N" : "CUR_S");
  // 8.
  m.Paint();
  m.CancelOnRightClick = true;
  // 9.
  RequestRedraw();
  RestoreCursor();
}

void TMainForm::ConfigSelect(void*, int32_t index) {
  if (!ConfigMenu || !Player) return;
  TMenuMan& m = *ConfigMenu;
  const std::string name = index == TMenuMan::kSelectCancel ? std::string() : m.GetItemName(index);
  auto check = [&m](const std::string& button, bool on) { m.SetItemChecked(m.FindItem(button), on); };
  // One button of a pair checked, the other cleared.
  auto pick = [&](const char* on, const char* off) {
    check(on, true);
    check(off, false);
  };
  // A numbered group: only the button of number n checked; a number outside the group
  // checks none and sets nothing.
  auto pick_numbered = [&](const char* prefix, int32_t n) {
    for (int32_t i = 0; i < kNumberedButtons; ++i) check(numbered(prefix, i), i == n);
    return n >= 0 && n < kNumberedButtons;
  };
  auto set_mute = [&](uint8_t bit, bool muted) {
    SysFile.SetMute(uint8_t(muted ? SysFile.Mute() | bit : SysFile.Mute() & ~bit));
  };

  // 1., 2. Leaving: the menu is deleted here, so nothing of it is touched afterwards.
  if (index == TMenuMan::kSelectCancel || name == "RETURN") {
    CloseConfig();
    return;
  }
  if (name == "TITLE") {
    CloseConfig();
    ReturnToTitle(false);
    return;
  }

  static const char* const kSpeedButtons[4] = {"MSG_Q", "MSG_F", "MSG_N", "MSG_S"};
  int32_t speed = -1;
  for (int32_t s = 0; s < 4; ++s)
    if (name == kSpeedButtons[s]) speed = s;

  if (name == "RSKIP" || name == "ASKIP") {  // 3.
    const bool on = name == "RSKIP";
    pick(on ? "RSKIP" : "ASKIP", on ? "ASKIP" : "RSKIP");
    Player->SetSkipRead(on);
  } else if (speed >= 0) {  // 4.
    SysFile.SetTextSpeed(uint8_t(speed));
    for (int32_t s = 0; s < 4; ++s) check(kSpeedButtons[s], s == speed);
    Player->SetTextSpeed(speed);
    Player->SetAutoTextSpeed(speed);
  } else if (name == "FONT_N" || name == "FONT_P") {  // 5. No wrap-around at either end.
    const int32_t next = FontIndex + (name == "FONT_N" ? 1 : -1);
    if (next >= 0 && next < int32_t(FontList.size())) {
      FontIndex = next;
      PendingFont = FontList[size_t(next)];
      if (tagTXTLAYOUT* sample = Box ? Box->FindTextLayout(kSampleLayout) : nullptr) sample->Font->Name = PendingFont;
      FontChanged = true;
    }
  } else if (starts_with(name, "AUTO_")) {  // 6.
    const int32_t n = name_number(name, 5);
    if (pick_numbered("AUTO_", n)) {
      SysFile.SetAutoWait(uint16_t(n * kAutoWaitStep));
      Player->SetAutoWait(n * kAutoWaitStep);
    }
  } else if (name == "BGM_ON" || name == "BGM_OFF") {  // 7. Before the volume prefixes.
    const bool on = name == "BGM_ON";
    pick(on ? "BGM_ON" : "BGM_OFF", on ? "BGM_OFF" : "BGM_ON");
    set_mute(tagSYSFILE::kMuteMusic, !on);
    SN_SetWSMEnabled(on);
  } else if (name == "SE_ON" || name == "SE_OFF") {
    const bool on = name == "SE_ON";
    pick(on ? "SE_ON" : "SE_OFF", on ? "SE_OFF" : "SE_ON");
    set_mute(tagSYSFILE::kMuteEffects, !on);
    SN_SetWavEnabled(on);
  } else if (name == "VOICE_ON" || name == "VOICE_OFF") {
    const bool on = name == "VOICE_ON";
    pick(on ? "VOICE_ON" : "VOICE_OFF", on ? "VOICE_OFF" : "VOICE_ON");
    set_mute(tagSYSFILE::kMuteVoice, !on);
    SN_SetVoiceEnabled(on);
  } else if (starts_with(name, "BGM_")) {  // 8.
    const int32_t n = name_number(name, 4);
    if (pick_numbered("BGM_", n)) {
      SysFile.SetBgmVolume(uint16_t(n * kVolumeStep));
      SN_SetWSMVolume(n * kVolumeStep);
    }
  } else if (starts_with(name, "SE_")) {
    const int32_t n = name_number(name, 3);
    if (pick_numbered("SE_", n)) {
      SysFile.SetSeVolume(uint16_t(n * kVolumeStep));
      SN_SetWavVolume(n * kVolumeStep);
    }
  } else if (starts_with(name, "VOICE_")) {
    const int32_t n = name_number(name, 6);
    if (pick_numbered("VOICE_", n)) {
      SysFile.SetVoiceVolume(uint16_t(n * kVolumeStep));
      SN_SetVoiceVolume(n * kVolumeStep);
    }
  } else if (name == "EFF_F" || name == "EFF_N") {  // 9.
    const bool off = name == "EFF_F";
    pick(off ? "EFF_F" : "EFF_N", off ? "EFF_N" : "EFF_F");
    SysFile.SetEffectsOff(off ? 1 : 0);
    Player->SetEffectLevel(off ? 1 : 0);
  } else if (name == "CUR_N" || name == "CUR_S") {  // 10.
    const bool arrow = name == "CUR_N";
    pick(arrow ? "CUR_N" : "CUR_S", arrow ? "CUR_S" : "CUR_N");
    SysFile.SetSystemCursor(arrow ? 1 : 0);
    Screen.SetCursor(arrow ? platform::PointerShape::Arrow : platform::PointerShape::Game);
  } else if (name == "SCREEN") {  // 11. Marked whatever the switch does.
    pick("SCREEN", "WINDOW");
    if (!FullScreen) EnterFullScreen();
  } else if (name == "WINDOW") {
    pick("WINDOW", "SCREEN");
    if (FullScreen) LeaveFullScreen();
  }
  // 12. Any other name changes nothing, but the screen is drawn again all the same.
  if (ConfigMenu) ConfigMenu->Paint();
  RequestRedraw();
}

void TMainForm::ConfigDraw(TMenuMan*) { DrawFontSample(); }

void TMainForm::DrawFontSample() {
  if (!Box) return;
  tagTXTLAYOUT* layout = Box->FindTextLayout(kSampleLayout);
  if (!layout) return;
  // The layout keeps the text's address; PendingFont outlives the drawing.
  Box->BeginText(layout, 0, PendingFont.c_str());
  layout->TextColor = 15;
  Box->DrawLayoutText(nullptr, layout);
}

void TMainForm::CloseConfig() {
  // 1.
  ConfigMenu.reset();
  // 2. The caches keep the cell size of the font they were made for; the glyphs of the new
  // face are rendered into it again.
  if (Box && (PendingFont != FontName || FontChanged)) {
    FontName = PendingFont;
    SysFile.SetFontFace(FontName);
    for (int32_t i = 0; i < Box->GetTextLayoutCount(); ++i) {
      tagTXTLAYOUT* layout = Box->GetTextLayout(i);
      layout->Font->Name = FontName;
      if (layout->Cache) layout->Cache->ClearIndex();
    }
    Box->BoxFont->Name = FontName;
    Box->ClearFontCache();
  }
  // 3.
  RestoreScreen();
  // 4.
  Mode = ReturnMode;
  if (Mode == kModeGame || Mode == kModeSceneReplay) {
    if (WinMenu) WinMenu->SetLocked(false);
    if (SysMenu) SysMenu->SetLocked(false);
    if (WinMenu) {
      WinMenu->FocusAt(LastMouseX, LastMouseY);
      WinMenu->Paint();
    }
  }
  // 5.
  if (Player) Player->SetPause(SysMenuPrevPaused);
  TitlePaused = false;
  if (Player) Player->NotifyRedraw();
}
