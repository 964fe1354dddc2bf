// TMainForm: the window's menu bar as the form resource defines it, its handlers, and the
// save slots that its load and save items write and read. The bar and the configuration
// screen change the same settings; neither moves the other's marks.
#include <cstdio>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "program/main_form.h"
#include "sound/sonaru.h"

const char TMainForm::kSlotComment[] = "『KESO』 体験版";

namespace {

using platform::MenuItem;

MenuItem* add(MenuItem* parent, const char* name, const char* caption, int32_t tag = 0) {
  MenuItem* item = parent->Add(name, caption);
  item->Tag = tag;
  return item;
}

MenuItem* add_radio(MenuItem* parent, const char* name, const char* caption, int32_t tag) {
  MenuItem* item = add(parent, name, caption, tag);
  item->RadioItem = true;
  return item;
}

}  // namespace

void TMainForm::CreateMenuBar() {
  MainMenu1 = std::make_unique<MenuItem>("MainMenu1");
  MenuItem* root = MainMenu1.get();
  File1 = add(root, "File1", "ﾌｧｲﾙ(&F)");
  LoadRootItem = add(File1, "LoadRootItem", "ﾛｰﾄﾞ(&L)");
  SaveRootItem = add(File1, "SaveRootItem", "ｾｰﾌﾞ(&S)");
  for (int32_t n = 1; n <= 3; ++n) {
    LoadItems[n - 1] = add(LoadRootItem, ("LoadItem" + std::to_string(n)).c_str(), "--空--", n);
    LoadItems[n - 1]->SetEnabled(false);
    LoadItems[n - 1]->OnClick = [this](MenuItem* s) { LoadItemClick(s); };
    SaveItems[n - 1] = add(SaveRootItem, ("SaveItem" + std::to_string(n)).c_str(), "--空--", n);
    SaveItems[n - 1]->OnClick = [this](MenuItem* s) { SaveItemClick(s); };
  }
  Sep1 = add(File1, "Sep1", "-");
  ExitItem = add(File1, "ExitItem", "終了(&X)");
  ExitItem->OnClick = [this](MenuItem* s) { ExitItemClick(s); };

  SettingItem = add(root, "SettingItem", "設定(&O)");
  TextSpeedItem = add(SettingItem, "TextSpeedItem", "文字の速さ(&S)");
  TextLowItem = add_radio(TextSpeedItem, "TextLowItem", "遅い(&L)", 3);
  TextNormalItem = add_radio(TextSpeedItem, "TextNormalItem", "普通(&M)", 2);
  TextHighItem = add_radio(TextSpeedItem, "TextHighItem", "速い(&F)", 1);
  TextNowaitItem = add_radio(TextSpeedItem, "TextNowaitItem", "ﾉｰｳｪｲﾄ(N)", 0);
  TextNormalItem->SetChecked(true);
  for (MenuItem* item : {TextLowItem, TextNormalItem, TextHighItem, TextNowaitItem})
    item->OnClick = [this](MenuItem* s) { TextLowItemClick(s); };
  SkipModeItem = add(SettingItem, "SkipModeItem", "既読スキップ(&R)");
  SkipModeItem->CheckItem = true;
  SkipModeItem->SetVisible(false);
  SkipModeItem->OnClick = [this](MenuItem* s) { SkipModeItemClick(s); };
  ScreenEffectItem = add(SettingItem, "ScreenEffectItem", "画面効果(&E)");
  ScreenEffectItem->CheckItem = true;
  ScreenEffectItem->OnClick = [this](MenuItem* s) { ScreenEffectItemClick(s); };

  const char* const volume_captions[4] = {"オフ(&0)", "小(&1)", "中(&2)", "大(&3)"};
  const int32_t volume_tags[4] = {0, 40, 70, 100};
  auto volume_group = [&](const char* name, const char* caption, const char* item_name, MenuItem* (&items)[4],
                          void (TMainForm::*click)(MenuItem*)) {
    MenuItem* parent = add(SettingItem, name, caption);
    for (int i = 0; i < 4; ++i) {
      items[i] = add_radio(parent, (std::string(item_name) + std::to_string(i)).c_str(), volume_captions[i], volume_tags[i]);
      items[i]->OnClick = [this, click](MenuItem* s) { (this->*click)(s); };
    }
    items[2]->SetChecked(true);
    return parent;
  };
  BGMB2 = volume_group("BGMB2", "BGM音量(&B)", "BGMVolItem", BGMVolItems, &TMainForm::BGMVolItemClick);
  VoiceVolItem = volume_group("VoiceVolItem", "ボイス音量(&V)", "VoiceVolItem", VoiceVolItems, &TMainForm::VoiceVolItemClick);
  SEVolItem = volume_group("SEVolItem", "効果音音量(&W)", "SEVolItem", SEVolItems, &TMainForm::SEVolItemClick);
}

std::string TMainForm::SlotPath(int32_t slot) { return "Saves\\KESO_zizid" + std::to_string(slot) + ".Sav"; }

std::string TMainForm::SlotCaption(const std::string& path) {
  constexpr size_t kHeadBytes = 392, kCommentOffset = 72;
  uint8_t head[kHeadBytes] = {};
  int64_t got = 0;
  int fd = platform::file_open_read(path);
  if (fd >= 0) {
    got = platform::file_read(fd, head, kHeadBytes);
    platform::file_close(fd);
  }
  std::string comment;
  for (int64_t i = int64_t(kCommentOffset); i < got && head[i] != 0; ++i) comment += char(head[i]);
  std::string date;
  int32_t dos = platform::file_dos_date(path);
  if (dos != -1) {
    uint32_t d = uint32_t(dos) >> 16, t = uint32_t(dos) & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u", 1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11,
                  (t >> 5) & 63);
    date = text;
  }
  return comment + " - " + date;
}

// ---- The items' handlers --------------------------------------------------------------

void TMainForm::TextLowItemClick(MenuItem* Sender) {
  if (!Player) return;
  // Only the typing speed: the auto mode keeps its own.
  Player->SetTextSpeed(Sender->Tag);
  Sender->SetChecked(true);
  SysFile.SetTextSpeed(uint8_t(Player->TextSpeed));
}

void TMainForm::SkipModeItemClick(MenuItem* Sender) {
  const bool on = !Sender->Checked();
  Sender->SetChecked(on);
  if (Player) Player->SetSkipRead(on);
  SysFile.SetSkipRead(on ? 1 : 0);
  if (Player) Player->SkipReadLimit = true;
}

void TMainForm::ScreenEffectItemClick(MenuItem* Sender) {
  const bool on = !Sender->Checked();
  Sender->SetChecked(on);
  if (Player) Player->SetEffectLevel(on ? 0 : 1);
  SysFile.SetEffectsOff(on ? 0 : 1);
}

void TMainForm::BGMVolItemClick(MenuItem* Sender) {
  SysFile.SetBgmVolume(uint16_t(Sender->Tag));
  SN_SetWSMVolume(Sender->Tag);
  Sender->SetChecked(true);
}

void TMainForm::VoiceVolItemClick(MenuItem* Sender) {
  SysFile.SetVoiceVolume(uint16_t(Sender->Tag));
  SN_SetVoiceVolume(Sender->Tag);
  Sender->SetChecked(true);
}

void TMainForm::SEVolItemClick(MenuItem* Sender) {
  SysFile.SetSeVolume(uint16_t(Sender->Tag));
  SN_SetWavVolume(Sender->Tag);
  Sender->SetChecked(true);
}

void TMainForm::LoadItemClick(MenuItem* Sender) {
  const std::string path = SlotPath(Sender->Tag);
  if (!Player || !platform::file_exists(path)) return;
  // A file the player would refuse leaves the game as it was: nothing is closed or stopped
  // before the check.
  if (!Player->CheckSaveFile(path)) return;
  LeaveScreensForLoad();
  Player->OnEnd = nullptr;
  Player->Stop();
  Player->LoadFromFile(path);
  ResumeGame();
}

void TMainForm::LeaveScreensForLoad() {
  // Each screen goes as its own close takes it away; left open, an invisible menu would
  // keep taking presses, or its later close would draw the old screen over the loaded game.
  if (DialogMenu) CloseDialog();
  if (ConfigMenu) CloseConfig();
  // Closed, the system menu stays enabled but hidden.
  if (SysMenu && SysMenu->Enabled && SysMenu->Visible) CloseSysMenu(true);
  // The opening movie stops as a right click stops it.
  if (Mode == kModeTitle && SubMode == 1) {
    if (Box && Box->MoviePlaying) Box->StopMovie();
    StopMovie();
  }
  // The staff roll clips the screen to its left part; only a return to the title clears it.
  if (Mode == kModeStaffRoll) {
    if (Box) Box->SizeOverrideOn = false;
    SubMode = kRollIdle;
  }
  // The extras' menus go with their screens (a list, the viewer, a scene being replayed).
  ExtrasMenu.reset();
  ExtrasPageMenu.reset();
}

void TMainForm::SaveItemClick(MenuItem* Sender) {
  if (!Player) return;
  const int32_t slot = Sender->Tag;
  const std::string path = SlotPath(slot);
  Player->SaveToFile(path, kSlotComment);
  // The items follow the file as the save left it: a slot that still has no file keeps its
  // empty caption and its disabled load item.
  if (slot < 1 || slot > 3 || !platform::file_exists(path)) return;
  const std::string caption = SlotCaption(path);
  LoadItems[slot - 1]->SetEnabled(true);
  LoadItems[slot - 1]->SetCaption(caption);
  SaveItems[slot - 1]->SetCaption(caption);
}

// ---- Window events ----------------------------------------------------------------------

// The window keeps its size: every resize request is refused.
void TMainForm::FormCanResize(void*, int32_t&, int32_t&, bool& Resize) { Resize = false; }

void TMainForm::FormDblClick(void*) {}

// ---- Handlers that nothing wires --------------------------------------------------------

void TMainForm::SettingActionExecute(void*) { OpenConfig(); }

void TMainForm::JumpToEndItemClick(void*) {
  if (Player) Player->FastForward = true;
}

void TMainForm::HighSkipItemClick(void* Sender) { JumpToEndItemClick(Sender); }

void TMainForm::ScnSelItemClick(void*) {}

void TMainForm::Exit1Click(void*) { ExitGame(); }

void TMainForm::SlowMsgItemClick(MenuItem* Sender) {
  if (Player) Player->SetTextSpeed(2);
  Sender->SetChecked(true);
}

void TMainForm::NormalMsgItemClick(MenuItem* Sender) {
  if (Player) Player->SetTextSpeed(1);
  Sender->SetChecked(true);
}

void TMainForm::FastMsgItemClick(MenuItem* Sender) {
  if (Player) Player->SetTextSpeed(0);
  Sender->SetChecked(true);
}

void TMainForm::ScreenChangeItemClick(void*) {
  if (FullScreen)
    LeaveFullScreen();
  else
    EnterFullScreen();
  platform::sleep_ms(1000);
}
