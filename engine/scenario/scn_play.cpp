// The player object: construction, destruction, Stop, pause and the variable tables.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/scenario/scn_play.h"

TScnPlay::TScnPlay() {
  ScriptBuffer.assign(kInitialScriptBuffer, 0);
  ScriptBufferSize = kInitialScriptBuffer;
  HistoryBuffer.assign(size_t(kHistoryLines) * kHistoryLineSize, 0);
  ClearHistory();
}

TScnPlay::~TScnPlay() {
  // The surfaces and layers live in the compositor's lists and go back through it.
  DetachScreen();
  ScrollBarMenu.reset();
  ButtonList.clear();
  FocusedButton = HighlightedButton = PressedButton = nullptr;
  Animations.clear();
  ClickCursor.reset();
  PageCursor.reset();
  ScriptBuffer.clear();
  FlagTable.clear();
  RegisterTable.clear();
  CallStack.clear();
  ChoiceTexts.clear();
  SaveBlock.clear();
  HistoryBuffer.clear();
  HoverLink = nullptr;
  LinkList.clear();
  PartsFiles.clear();
  ScriptMenu.reset();
  SubMenu.reset();
  WindowMenu.reset();
  DataArchive.reset();
  ImageArchive.reset();
  ScbArchive.reset();
  MovieData.clear();
  MoviePixels.clear();
}

void TScnPlay::AttachScreen(TDIBBox* box) {
  if (Box || !box) return;
  Box = box;
  ScreenWidth = box->ScreenWidth;
  ScreenHeight = box->ScreenHeight;
  ThumbWidth = 160;
  ThumbHeight = 120;
  ThumbSize = 57600;
  BgUnit = box->NewLayerDIB(ScreenWidth, ScreenHeight, "Bg");
  MsgUnit = box->NewLayer(ScreenWidth, ScreenHeight, "Msg");
  WorkUnit = box->NewLayer(ScreenWidth, ScreenHeight, "Work");
  FadeUnit = box->NewLayer(ScreenWidth, ScreenHeight, "Fade");
  ClearLayers();
  box->EraseBack = BgUnit;
  CurrentLayout = box->CurrentLayout;
  // A set deleted through the compositor (the scenario's own delete of "NAMES", say) must
  // not stay behind in the player's pointers.
  box->OnDeleteMBF = [this](TMBF* set) { ForgetImageSet(set); };
}

void TScnPlay::ForgetImageSet(TMBF* set) {
  if (NamePlates == set) NamePlates = nullptr;
  // A plate is a unit of the set: drawn after the set went, it would read freed pixels.
  auto in_set = [set](const TDIBUnit* unit) {
    return unit == set->Base.get() ||
           std::any_of(set->Entries.begin(), set->Entries.end(), [unit](const tagUNITCASH& e) { return e.Unit.get() == unit; });
  };
  if (Box)
    for (const auto& layout : Box->Layouts)
      if (layout->PlateUnit && in_set(layout->PlateUnit)) layout->PlateUnit = nullptr;
  for (const auto& button : ButtonList)
    if (button->ImageSet == set) button->ImageSet = nullptr;
  // So is a unit being wiped in.
  if (WipeUnit && in_set(WipeUnit)) WipeUnit = nullptr;
}

void TScnPlay::Stop() {
  WaitState = kWaitEnded;
  ClearAnimations();
  ClearLinkWords();
  ClearButtons();
  StopMusic();
  StopAllSounds();
  StopVoiceLine();
  FreePartsFiles();
  Fire(OnEnd, nullptr);
  Running = false;
  DeleteScriptMenus();
  FireHostValue(0);
}

void TScnPlay::FireHostValue(int32_t value) {
  HostValue = value;
  Fire(OnHostValueChange, value);
}

void TScnPlay::SetPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  if (!pause) {
    ClickPending = false;
    UpdateHover(MouseX, MouseY);
  }
}

bool TScnPlay::ReadOpenEntry(TArcLoad& arc, uint8_t* dst) {
  uint32_t size = arc.Size;
  bool ok = size <= uint32_t(INT_MAX) && arc.Read(dst, int(size)) == int(size);
  arc.Close();
  return ok;
}

void TScnPlay::LoadVariableTables() {
  if (!ScbArchive) return;
  auto load = [&](const char* name, std::vector<uint8_t>& table) {
    if (!table.empty() || !ScbArchive->OpenFile(name)) return;
    std::vector<uint8_t> bytes(ScbArchive->Size);
    if (ReadOpenEntry(*ScbArchive, bytes.data())) table = std::move(bytes);
  };
  load("FlgTbl", FlagTable);
  load("RegTbl", RegisterTable);
}

void TScnPlay::NotifyWindowChange() {
  if (WindowShown && CurrentWindow && CurrentWindow.LayoutIndex() == 0) Fire(OnWindowChange, this);
}
