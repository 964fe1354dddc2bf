// Saving and loading a running scenario. A save copies the player's records into a save
// block (scn_save_block.h) with a summary and a thumbnail and writes it whole; a load checks
// a file, reads it back and rebuilds everything the block only names: pictures, windows,
// parts, animations, buttons, the script menu and the music.
#include <algorithm>
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/le.h"
#include "platform/log.h"

namespace {

constexpr const char* kNovelLayout = "ノベル";
constexpr const char* kMainWindow = "メイン";
constexpr const char* kChapterLayout = "章名";
constexpr int kMusicRegister = 1023;
constexpr size_t kShownTitle = 63;  // a title without its NUL is cut here
// A load accepts as many pending calls as a run may make.
static_assert(ScnSaveBlock::kMaxFileRecords == int32_t(TScnPlay::kMaxPendingCalls) + 1);

// The bytes of s that fit limit without splitting a double-byte character.
std::string_view whole_characters(std::string_view s, size_t limit) {
  size_t n = 0;
  while (n < s.size()) {
    const size_t width = platform::is_lead_byte(uint8_t(s[n])) && n + 1 < s.size() ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  return s.substr(0, n);
}

}  // namespace

// ----- Building.

bool TScnPlay::SaveToFile(const std::string& path, const char* comment) {
  FlushText();
  BuildSaveData(comment);
  return platform::write_whole_file(path, SaveBlock.data(), SaveBlock.size());
}

void TScnPlay::BuildSaveData(const char* comment) {
  const bool was_paused = Paused;
  SetPause(true);

  const int32_t records = int32_t(CallStack.size()) + 1;
  const size_t thumb = size_t(std::max(ThumbSize, 0));
  SaveBlock.assign(ScnSaveBlock::BuildSize(thumb, records), 0);
  const ScnSaveBlock block(SaveBlock.data(), SaveBlock.size(), thumb);

  block.SetTag();
  block.SetFileDate(ScbArchive ? ScbArchive->FileDate : 0);
  if (Box) std::memcpy(block.ColorTable(), Box->ColorTable, ScnSaveBlock::kColorTableSize);
  block.SetTitle(whole_characters(SaveTitle, ScnSaveBlock::kTitleSize - 1));

  if (comment) WriteCommentSummary(block.Summary(), comment);
  else if (!ChoiceTexts.empty()) WriteChoicesSummary(block.Summary(), ChoiceTexts);
  else WritePageSummary(block.Summary(), CurrentWindow);

  // The picture with the message window, as "Msg" keeps it.
  if (MsgUnit && size_t(ThumbWidth) * size_t(ThumbHeight) * 3 == thumb)
    ReduceToThumbnail(MsgUnit->Pixels, MsgUnit->Width, MsgUnit->Height, MsgUnit->Stride, MsgUnit->BytesPerPixel,
                      block.Thumbnail(), ThumbWidth, ThumbHeight);

  Registers[kMusicRegister] = int16_t(MusicTrack);
  for (int i = 0; i < kTableEntries; ++i) block.SetRegister(i, Registers[i]);
  std::memcpy(block.Flags(), Flags, ScnSaveBlock::kFlagsSize);
  block.SetHistoryWrite(HistoryWrite);
  block.SetHistoryCount(HistoryCount);
  std::memcpy(block.HistoryRing(), HistoryBuffer.data(), ScnSaveBlock::kHistoryRingSize);

  // ButtonCount already counts the button records kept, which are the ones a load rebuilds.
  State.SetCallRecords(records);
  State.SetSavedWaitState(WaitState);
  State.SetHostValue(HostValue);
  std::memcpy(block.State(), State.data(), ScnStateBlock::kSize);

  SaveFileRecord current = block.FileRecord(0);
  current.SetName(whole_characters(CurrentFile, SaveFileRecord::kNameSize - 1));
  current.SetPosition(ScriptPos);
  for (int32_t i = 1; i < records; ++i) {
    const tagCALLDATA& call = CallStack[size_t(i - 1)];
    SaveFileRecord record = block.FileRecord(i);
    record.SetName(whole_characters(call.File, SaveFileRecord::kNameSize - 1));
    record.SetPosition(call.ReturnPos);
  }
  if (ScriptMenu) {
    SaveMenuRecord menu = block.MenuRecord();
    menu.SetPath(whole_characters(ScriptMenu->Path, SaveMenuRecord::kPathSize - 1));
    menu.SetEnabled(ScriptMenu->Enabled);
    menu.SetX(ScriptMenu->LastX);
    menu.SetY(ScriptMenu->LastY);
  }

  SetPause(was_paused);
}

// ----- Checking.

bool TScnPlay::CheckSaveData(const std::vector<uint8_t>& bytes, std::string& why) {
  SaveBlockContext context;
  context.thumb_size = size_t(std::max(ThumbSize, 0));
  context.layout_exists = [this](int32_t index) { return Box && Box->GetTextLayout(index) != nullptr; };
  context.scenario_size = [this](std::string_view name) -> int64_t {
    if (!ScbArchive || ScbArchive->FindIndex(std::string(name)) < 0) return -1;
    const int64_t size = ScbArchive->Size;
    ScbArchive->Close();
    return size;
  };
  return CheckSaveBlock(bytes.data(), bytes.size(), context, why);
}

bool TScnPlay::CheckSaveFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why = "cannot be read";
  if (platform::read_whole_file(path, bytes) && CheckSaveData(bytes, why)) return true;
  platform::log_line("save file refused (" + why + "): " + platform::cp932_to_utf8(path));
  return false;
}

// ----- Loading.

bool TScnPlay::LoadFromFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why = "cannot be read";
  if (!platform::read_whole_file(path, bytes) || !CheckSaveData(bytes, why)) {
    platform::log_line("save file refused (" + why + "): " + platform::cp932_to_utf8(path));
    return false;
  }

  // The running scenario stops and is cleared.
  ForgetVoice();
  StopMusic();
  StopAllSounds();
  ClearAnimations();
  ClearButtons();
  ClearLayers();
  ClearLinkWords();
  DeleteScriptMenus();
  ChoiceTexts.clear();
  SetPause(true);
  Running = false;
  CallStack.clear();
  ClearHistory();
  StopVoiceLine();
  ClearRun();

  SaveBlock = std::move(bytes);
  return RebuildFromSaveBlock();
}

bool TScnPlay::RebuildFromSaveBlock() {
  const ScnSaveBlock block(SaveBlock.data(), SaveBlock.size(), size_t(std::max(ThumbSize, 0)));

  SaveTitle = std::string(whole_characters(block.Title(), kShownTitle));
  for (int i = 0; i < kTableEntries; ++i) Registers[i] = block.Register(i);
  std::memcpy(Flags, block.Flags(), ScnSaveBlock::kFlagsSize);
  HistoryWrite = block.HistoryWrite();
  HistoryCount = block.HistoryCount();
  std::memcpy(HistoryBuffer.data(), block.HistoryRing(), ScnSaveBlock::kHistoryRingSize);

  ResetScreen();
  CurrentWindow = WindowSlot();
  run_window_ = WindowSlot();
  std::memcpy(State.data(), block.State(), ScnStateBlock::kSize);
  // Another program's file keeps an address where this player keeps the offset of the end
  // of the stored records; a page whose TextEnd fell short of them would be walked short, and
  // a record appended there would overwrite the last ones.
  for (int i = 0; i < State.WindowCount(); ++i) {
    WindowSlot slot = State.Window(i);
    slot.SetTextEnd(StoredTextEnd(slot));
  }
  FireHostValue(State.HostValue());

  if (Box) {
    std::memcpy(Box->ColorTable, block.ColorTable(), ScnSaveBlock::kColorTableSize);
    // The text-output colours follow the table they were made from.
    for (int k = 0; k < 16; ++k)
      Box->ColorRefs[k] = uint32_t(Box->ColorTable[k].rgbRed) | uint32_t(Box->ColorTable[k].rgbGreen) << 8 |
                          uint32_t(Box->ColorTable[k].rgbBlue) << 16;
  }

  const SaveFileRecord current = block.FileRecord(0);
  CurrentFile = std::string(current.Name());
  // A load marks neither the scenario file nor its pictures seen.
  if (!OpenScript(CurrentFile, false) || !ReadScript(CurrentFile)) return false;  // stopped and paused
  if (tagTXTLAYOUT* chapter = Box ? Box->FindTextLayout(kChapterLayout) : nullptr) {
    // The layout keeps the pointer, so the text lives in the player.
    scn_detail::set_field_text(reinterpret_cast<uint8_t*>(ChapterText), sizeof ChapterText, CurrentFile);
    Box->BeginText(chapter, 0, ChapterText);
  }
  ScriptPos = current.Position();
  for (int32_t i = 1; i < block.FileRecordCount(); ++i) {
    const SaveFileRecord record = block.FileRecord(i);
    CallStack.push_back({std::string(record.Name()), 0, 0, record.Position()});
  }

  ManualSkip = false;
  AutoMode = false;
  WaitCounter = 0;
  HotRectCount = 0;
  SetupCursors();

  RestorePictures();
  RestoreScriptMenu(block.MenuRecord());
  RestoreWindows();
  RestoreCurrentWindow();
  Fire(OnFileChange, CurrentFile.c_str());
  if (Box) Box->CopyUnit(WorkUnit, nullptr);
  RestoreParts();
  RestoreButtons();

  ManualSkip = false;
  WindowHiddenByUser = false;
  WaitCounter = 0;
  HotRectCount = 0;
  if (Registers[kMusicRegister] != 0) PlayMusic(Registers[kMusicRegister]);

  WaitState = ResumableWaitState(State.SavedWaitState());
  Fire(OnCommand, "SetDate");

  TransitionsOff = false;
  ReshowWindows = false;
  ScreenRebuilt = true;
  RedrawRequest = true;

  SetPause(false);
  Running = true;
  HostFlag = true;
  HistoryOpen = false;
  Fire(OnMenuShow, true);
  SwallowClick = true;
  return true;
}

void TScnPlay::RestorePictures() {
  if (!Box) return;
  TArcLoad* arc = ImageArchive.get();
  for (int i = 0; i < kPictureLayers; ++i) {
    LayerInfo info = State.Layer(i);
    if (info.State() != 1 || !arc) continue;
    const std::string name(info.Name());
    if (!arc->OpenFile(arc->ArchiveMode ? name : name + ".bmp")) continue;
    TDIBUnit* unit = Box->LoadLayerSized(arc->Handle, arc->Size, name);
    arc->Close();
    LayerUnits[i] = unit;
    Box->Draw(BgUnit, unit, unit->X + info.X(), unit->Y + info.Y());
  }
  DrawBgToScreen();
}

void TScnPlay::RestoreScriptMenu(SaveMenuRecord record) {
  if (!record || record.Path().empty() || !Box) return;
  TMenuMan* loaded = LoadMenu("data\\" + std::string(record.Path()));
  if (!loaded) return;
  ScriptMenu = own(loaded);
  TMenuMan& menu = *ScriptMenu;
  menu.Path = std::string(record.Path());
  menu.FocusAt(record.X(), record.Y());
  menu.Paint();
  if (TDIBUnit* base = menu.GetBase()) Box->Draw(BgUnit, base, 0, 0);
  if (record.Enabled()) HookScriptMenu(menu);
  else menu.SetEnabled(false);
}

void TScnPlay::RestoreWindows() {
  if (!Box) return;
  const int count = std::clamp<int>(State.WindowCount(), 0, int(ScnStateBlock::kWindowSlotCount));
  for (int i = 0; i < count; ++i) {
    WindowSlot slot = State.Window(i);
    tagTXTLAYOUT* layout = SlotLayout(slot);
    if (!layout) continue;
    // The stored records as the file had them: storing them again rewrites LineCount and
    // TextEnd as it goes.
    std::vector<std::vector<uint8_t>> records;
    ForEachStoredRecord(slot, [&](const uint8_t* rec, int len) { records.emplace_back(rec, rec + len); });
    layout->Line = 0;
    layout->Column = 0;
    layout->CharCount = 0;
    if (layout->Name == kNovelLayout) {
      DimPage();
      for (const std::vector<uint8_t>& rec : records) AppendStoredLine(slot, rec.data());
      continue;
    }
    Box->CurrentColor = 15;
    if (!layout->WindowImage) {
      Box->DrawHalf(nullptr, BgUnit, 0, 0);
    } else {
      Box->DrawOver(nullptr, BgUnit, layout->WindowImage, layout->ImageX, layout->ImageY);
      WindowFrameDrawn = true;
      if (layout->Name == kMainWindow) ShowWindowMenu();
    }
    TextColour = 15;
    int32_t pen_x = layout->PenX, pen_y = layout->PenY;
    for (size_t j = 0; j < records.size(); ++j) {
      DrawStoredLine(layout, int32_t(j), records[j].data(), int(records[j].size()));
      pen_x = layout->PenX;
      pen_y = layout->PenY;
      Box->NewLine(layout);
    }
    // The pen stays where the last line's text ended, as after typing it.
    layout->PenX = pen_x;
    layout->PenY = pen_y;
  }
}

void TScnPlay::RestoreCurrentWindow() {
  CurrentWindow = WindowSlot();
  if (State.WindowCount() <= 0 || !Box) return;
  CurrentWindow = State.Window(State.WindowIndex());
  tagTXTLAYOUT* layout = SlotLayout(CurrentWindow);
  CurrentLayout = layout;
  if (!layout) return;  // a slot made without any layout
  Box->SelectLayout(layout);
  if (!layout->WindowImage) {
    Frameless = true;
    WindowShown = false;
    return;
  }
  Frameless = false;
  WindowShown = true;
  const std::string speaker(CurrentWindow.Speaker()), face(CurrentWindow.FaceName());
  if (!speaker.empty()) {
    ShowSpeakerName(speaker);
    // Typing steps draw the plate again, as they did before the save.
    if (NamePlates) layout->PlateUnit = NamePlates->FindUnit(speaker);
  }
  if (!face.empty()) LoadFace(layout, face);
  // The plate and the face over the window, as after a typing step.
  DrawWindowOverlays();
  NotifyWindowChange();
}

void TScnPlay::RestoreParts() {
  if (!Box) return;
  const int count = std::clamp<int>(State.PartCount(), 0, int(ScnStateBlock::kPartRecordCount));
  for (int i = 0; i < count; ++i) {
    const PartRecord part = State.Part(i);
    const std::string set(part.SetName()), item(part.ItemName());
    switch (part.Kind()) {
      case 0:
        if (TBal* bal = Box->FindBal(set)) Box->DrawPatternByName(nullptr, bal, item, 0, 0);
        break;
      case 1: {
        TMBF* mbf = Box->FindMBF(set);
        if (TDIBUnit* unit = mbf ? mbf->FindUnit(item) : nullptr) Box->Draw(nullptr, unit, unit->X, unit->Y);
        break;
      }
      case 2:
        RestorePartAnimation(set, item);
        break;
      default:
        break;
    }
  }
}

void TScnPlay::RestoreButtons() {
  if (!Box) return;
  int i = 0;
  while (i < std::clamp<int>(State.ButtonCount(), 0, int(ScnStateBlock::kButtonRecordCount))) {
    const ButtonRecord record = State.Button(i);
    auto b = std::make_unique<tagSBUTTON>();
    b->Source = std::string(record.Name());
    b->Label = std::string(record.Label());
    b->Target = std::string(record.Target());
    b->X = record.X();
    b->Y = record.Y();
    b->Kind = record.Kind();
    b->HasRecord = true;
    bool made = false;
    switch (b->Kind) {
      case kButtonAnimation:
        made = MakeAnimatedButton(*b);
        break;
      case kButtonPattern:
        made = MakePatternButton(*b);
        break;
      case kButtonImageSet:
        // Drawn in its normal look, as '$' draws it: the focus comes with the pointer.
        made = MakeImageSetButton(*b);
        break;
      case kButtonImage:
        if (tagTXTLAYOUT* layout = TextButtonLayout(b->Source)) {
          b->Layout = layout;
          DrawTextButtonLooks(*b, layout);
          ChoiceTexts.push_back(b->Label);
          Box->CurrentColor = 15;
          b->Left = record.Left();
          b->Top = record.Top();
          b->Right = record.Right();
          b->Bottom = record.Bottom();
          Box->DrawOver(nullptr, WorkUnit, b->NormalUnit.get(), b->X, b->Y);
          made = true;
        }
        break;
      default:
        break;
    }
    // A button whose resource is missing goes with its record, so that the records stay the
    // buttons' own.
    if (!made) {
      RemoveButtonRecord(i);
      continue;
    }
    ButtonList.push_back(std::move(b));
    ++i;
  }
}
