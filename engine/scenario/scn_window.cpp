// Message windows: the slots that keep the current page, opening and closing windows,
// setting a page up, showing, hiding and redrawing the window over the picture.
//
// A framed window is the layout's window image drawn over "Bg"; a frameless page is "Bg" at
// half brightness with the text written straight onto it. "Msg" keeps the screen with the
// window, so that hiding and showing the window and erasing cursors are single copies.
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"

namespace {
constexpr const char* kMainWindow = "メイン";
constexpr const char* kSubWindow = "サブ";
}  // namespace

tagTXTLAYOUT* TScnPlay::SlotLayout(WindowSlot slot) const {
  if (!slot || !Box) return nullptr;
  return Box->GetTextLayout(slot.LayoutIndex());
}

int32_t TScnPlay::LayoutIndexOf(tagTXTLAYOUT* layout) {
  if (!layout && Box) layout = Box->GetTextLayout(0);
  return layout ? layout->Index : -1;
}

int32_t TScnPlay::FindLayoutIndex(const char* name) {
  tagTXTLAYOUT* layout = Box ? Box->FindTextLayout(name) : nullptr;
  return layout ? layout->Index : -1;
}

void TScnPlay::DoWindow(const uint8_t* rec) {
  ForgetVoice();
  if (Frameless) DrawBgToScreen();
  if (!Box) return;
  // The work area is zeroed past the record, so the name always ends.
  const char* name = reinterpret_cast<const char*>(rec + 2);
  if (name[0] == 0) {
    OpenWindow(nullptr);
  } else if (name[0] == '-') {
    if (tagTXTLAYOUT* layout = Box->FindTextLayout(name + 1)) CloseWindow(layout);
  } else {
    OpenWindow(Box->FindTextLayout(name));
  }
}

void TScnPlay::OpenWindow(tagTXTLAYOUT* layout) {
  if (!Box) return;
  if (!layout) layout = Box->GetTextLayout(0);
  if (!layout) return;
  ForgetVoice();
  layout->Column = 0;
  layout->Line = 0;
  layout->NameTag.clear();
  Frameless = layout->WindowImage == nullptr;
  if (!Frameless) Box->EraseBack = BgUnit;
  Box->SelectLayout(layout);
  CurrentLayout = layout;
  Box->UpdateLayoutRect(layout);

  // A window index from a save may lie outside the slots; the first one serves then.
  if (State.WindowCount() <= 0 || !State.Window(State.WindowIndex())) {
    State.SetWindowIndex(0);
    if (State.WindowCount() <= 0) State.SetWindowCount(1);
  }
  WindowSlot slot = State.Window(State.WindowIndex());
  slot.Clear();
  slot.SetLayoutIndex(layout->Index);
  slot.SetTextEnd(0);
  slot.SetLineCount(0);
  CurrentWindow = slot;
}

WindowSlot TScnPlay::NewWindowSlot(tagTXTLAYOUT* layout) {
  int32_t n = State.WindowCount();
  WindowSlot slot = State.Window(n);
  if (!slot) return slot;  // every slot is in use
  slot.Clear();
  slot.SetLayoutIndex(int16_t(LayoutIndexOf(layout)));
  slot.SetTextEnd(0);
  slot.SetSlotIndex(int16_t(n));
  State.SetWindowCount(n + 1);
  return slot;
}

int TScnPlay::FindSlotOfLayout(const tagTXTLAYOUT* layout) {
  int count = std::min<int>(State.WindowCount(), int(ScnStateBlock::kWindowSlotCount));
  for (int i = 0; i < count; ++i)
    if (State.Window(i).LayoutIndex() == layout->Index) return i;
  return -1;
}

void TScnPlay::RemoveSlot(int i) {
  int count = std::min<int>(State.WindowCount(), int(ScnStateBlock::kWindowSlotCount));
  int current = State.WindowNumber(CurrentWindow);
  if (current == i) CurrentWindow = WindowSlot();
  for (int j = i; j + 1 < count; ++j) std::memcpy(State.Window(j).data(), State.Window(j + 1).data(), WindowSlot::kSize);
  State.SetWindowCount(count - 1);
  // The current window keeps its page when the slots below it move down.
  if (current > i) CurrentWindow = State.Window(current - 1);
  // So does the window index, which a save may set past slot 0; it stays below the count.
  const int32_t index = State.WindowIndex();
  if (index > i || (index == i && index > 0 && index >= count - 1)) State.SetWindowIndex(index - 1);
}

void TScnPlay::RestoreUnderWindow(tagTXTLAYOUT* layout) {
  if (layout->WindowImage) Box->CopyMasked(nullptr, BgUnit, layout->WindowImage, layout->ImageX, layout->ImageY);
}

void TScnPlay::CloseWindow(tagTXTLAYOUT* layout) {
  if (!layout || !Box) return;
  RestoreUnderWindow(layout);
  int i = FindSlotOfLayout(layout);
  if (i >= 0) RemoveSlot(i);
}

void TScnPlay::CloseSubWindow() {
  tagTXTLAYOUT* layout = Box ? Box->FindTextLayout(kSubWindow) : nullptr;
  if (!layout) return;
  int i = FindSlotOfLayout(layout);
  if (i < 0) return;
  RemoveSlot(i);
  RestoreUnderWindow(layout);
}

void TScnPlay::DimPage() {
  Box->DrawHalf(nullptr, BgUnit, 0, 0);
  KeepScreenInMsg();
}

void TScnPlay::KeepScreenInMsg() {
  if (!Box || !MsgUnit) return;
  Box->CopyUnit(MsgUnit, nullptr);
  Box->EraseBack = MsgUnit;
}

void TScnPlay::StartPage(WindowSlot slot) {
  tagTXTLAYOUT* layout = SlotLayout(slot);
  ClearLinkWords();
  if (layout && Box) {
    if (!layout->WindowImage) {
      DimPage();
      Fire(OnFileChange, CurrentFile.c_str());
      WindowShown = true;
      NotifyWindowChange();
      UpdateHover(MouseX, MouseY);
    } else if ((slot.Flags() & WindowSlot::kPageDrawn) && WindowShown) {
      // Only a window on the screen can be repainted in place; one that a screen update
      // took away (which leaves the page counted as drawn) is drawn again in full.
      RefreshWindowFrame();
    } else {
      ShowWindow();
      NotifyWindowChange();
    }
  }
  ReloadTypingDelay();
  slot.SetFlags((slot.Flags() & ~WindowSlot::kPageMark) | WindowSlot::kPageDrawn);
  slot.SetLineCount(0);
  slot.SetTextEnd(0);
  if (layout) {
    layout->Line = 0;
    layout->Column = 0;
  }
}

void TScnPlay::RefreshWindowFrame() {
  if (!WindowShown || !CurrentLayout || !CurrentLayout->WindowImage || !Box) return;
  Box->DrawOver(nullptr, BgUnit, CurrentLayout->WindowImage, CurrentLayout->ImageX, CurrentLayout->ImageY);
}

void TScnPlay::ShowWindow() {
  if (!Box) return;
  Box->CurrentColor = 15;
  tagTXTLAYOUT* layout = CurrentLayout;
  if (!layout) return;
  if (!layout->WindowImage) {
    if (WindowShown) Box->DrawHalfRect(nullptr, BgUnit, layout->TextRect);
    else Box->DrawHalf(nullptr, BgUnit, 0, 0);
    KeepScreenInMsg();
  } else {
    Box->DrawOver(nullptr, BgUnit, layout->WindowImage, layout->ImageX, layout->ImageY);
    WindowFrameDrawn = true;
    Fire(OnWindowDraw, this);
    NotifyWindowChange();
    WindowShown = true;
    if (layout->Name == kMainWindow) ShowWindowMenu();
    Fire(OnWindowShow, WindowShown);
    DrawNamePlate(layout);
  }
  WindowShown = true;
  Fire(OnWindowShow, true);
  if (layout->Name == kMainWindow) ShowWindowMenu();
  RedrawRequest = true;
}

void TScnPlay::RedrawWindows() {
  if (!Box) return;
  const int32_t saved_state = WaitState;
  int count = std::min<int>(State.WindowCount(), int(ScnStateBlock::kWindowSlotCount));
  for (int i = 0; i < count; ++i) {
    WindowSlot slot = State.Window(i);
    tagTXTLAYOUT* layout = SlotLayout(slot);
    if (!layout) continue;
    const int32_t line = layout->Line;
    if (!layout->WindowImage) {
      DimPage();
      layout->Line = 0;
      layout->Column = 0;
      int j = 0;
      ForEachStoredRecord(slot, [&](const uint8_t* rec, int len) {
        DrawStoredLine(layout, j++, rec, len);
        Box->NewLine(layout);
      });
      continue;
    }
    Box->CurrentColor = 15;
    KeepScreenInMsg();
    Box->DrawOver(nullptr, BgUnit, layout->WindowImage, layout->ImageX, layout->ImageY);
    WindowFrameDrawn = true;
    Fire(OnWindowDraw, this);
    NotifyWindowChange();
    WindowShown = true;
    // A page whose next record is a line for this same window is about to be written
    // afresh; only another window or the end of the script brings the stored page back.
    if (PeekWindowLayout() == slot.LayoutIndex()) continue;
    layout->Line = 0;
    layout->Column = 0;
    layout->CharCount = 0;
    layout->NameTag = std::string(slot.Speaker());
    ForEachStoredRecord(slot, [&](const uint8_t* rec, int len) {
      std::memcpy(TextRecord, rec, size_t(len));
      std::memset(TextRecord + len, 0, sizeof TextRecord - size_t(len));
      Box->BeginText(layout, layout->Line, reinterpret_cast<const char*>(TextRecord + 2));
      RenderStoredText(layout);
    });
    Fire(OnWindowShow, WindowShown);
    layout->Line = line;
  }
  WaitState = saved_state;
}

void TScnPlay::ForEachStoredRecord(WindowSlot slot, const std::function<void(const uint8_t*, int)>& each) {
  // Counts and offsets may come from a save: the walk never passes TextEnd, however many
  // records LineCount promises, and stops at a length that does not fit.
  int32_t end = slot.TextEnd();
  if (end < 0 || end > int32_t(WindowSlot::kTextSize)) end = int32_t(WindowSlot::kTextSize);
  const uint8_t* text = slot.Text();
  int32_t pos = 0;
  for (int32_t j = 0; j < slot.LineCount(); ++j) {
    if (end - pos < 2) break;
    int len = text[pos];
    if (len < 2 || len > end - pos) break;
    each(text + pos, len);
    pos += len;
  }
}

void TScnPlay::DrawStoredLine(tagTXTLAYOUT* layout, int32_t line, const uint8_t* rec, int len) {
  const char* text = StoredLineText(rec, len);
  Box->BeginText(layout, line, text);
  layout->TextColor = rec[1] == scn::kOpSpeaker ? 9 : 15;
  DrawTextLine(layout, text);
}

const char* TScnPlay::StoredLineText(const uint8_t* rec, int len) {
  // The record's text ends at its NUL or at the record's end, whichever comes first.
  size_t n = strnlen(reinterpret_cast<const char*>(rec + 2), size_t(len - 2));
  std::string text(reinterpret_cast<const char*>(rec + 2), n);
  if (rec[1] == scn::kOpSpeaker) text = "【" + text + "】";
  return HoldLine(text);
}

const char* TScnPlay::HoldLine(std::string_view text) {
  const size_t n = std::min(text.size(), sizeof StoredLine - 1);
  std::memcpy(StoredLine, text.data(), n);
  StoredLine[n] = 0;
  return reinterpret_cast<const char*>(StoredLine);
}

void TScnPlay::ToggleWindow() {
  if (!Box || !(Frameless || WindowFrameDrawn)) return;
  if (WindowHiddenByUser) {
    WindowHiddenByUser = false;
    Box->Draw(nullptr, MsgUnit, 0, 0);
    WindowShown = true;
    Fire(OnMenuShow, true);
    UpdateHover(MouseX, MouseY);
  } else {
    WindowHiddenByUser = true;
    if (Frameless && CursorShown(ClickCursor.get())) EraseCursor(ClickCursor.get());
    if (CursorShown(PageCursor.get())) EraseCursor(PageCursor.get());
    Box->CopyUnit(MsgUnit, nullptr);
    Box->Draw(nullptr, BgUnit, 0, 0);
    WindowShown = false;
    Fire(OnMenuShow, false);
  }
  Fire(OnWindowShow, WindowShown);
  NotifyRedraw();
}

void TScnPlay::SaveMessageLayer() {
  if (!WindowHiddenByUser && Box) Box->CopyUnit(MsgUnit, nullptr);
}

std::string TScnPlay::GetLayoutName() const { return CurrentLayout ? CurrentLayout->Name : std::string(); }

void TScnPlay::DrawComposedWindow() {
  if (!Box || !CurrentLayout || !CurrentLayout->ComposedWindow) return;
  Box->DrawAlphaClipped(CurrentLayout->ComposedWindow.get(), CurrentLayout->ImageX, CurrentLayout->ImageY);
  RedrawRequest = true;
}

void TScnPlay::BeginTypingLine(WindowSlot slot) {
  tagTXTLAYOUT* layout = SlotLayout(slot);
  if (!layout) return;
  Box->BeginText(layout, layout->Line, reinterpret_cast<const char*>(TextRecord + 2));
}

void TScnPlay::ClearLayoutPage() {
  if (!CurrentLayout) return;
  CurrentLayout->NameTag.clear();
  CurrentLayout->Line = 0;
  CurrentLayout->Column = 0;
}

void TScnPlay::ResetLayoutLine() {
  if (CurrentLayout) CurrentLayout->Line = 0;
}

void TScnPlay::EmptyCurrentSlot() {
  if (!CurrentWindow) return;
  CurrentWindow.SetSpeaker("");
  CurrentWindow.SetTextEnd(0);
  CurrentWindow.SetLineCount(0);
}

void TScnPlay::ClearWindows() {
  DrawBgToScreen();
  ResetWindowPages();
  RedrawRequest = true;
}
