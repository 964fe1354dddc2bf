// The history: a ring of the last 256 lines of text, speaker names and page ends, 64 bytes
// each, and the view that shows it over the dimmed picture.
//
// Entries: a text line (markup included, cut to 63 bytes), the page end "/", or a speaker:
// "%【" name "】" NUL, then "#" and the 20-byte voice record of the line, or one 0 byte.
// The counters and the whole ring travel in save files, so every index is taken modulo 256
// in unsigned arithmetic, the count is kept to 0..256, and an entry is read as at most its
// 64 bytes.
#include <algorithm>
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"
#include "platform/le.h"

namespace {

constexpr size_t kVoiceMark = 20;  // bytes of a voice record kept after "#"
constexpr const char* kHistoryLayoutName = "History";
// Outlines: solid, 2 pixels wide, corners of a 32 x 32 ellipse; colour values are
// red | green << 8 | blue << 16.
constexpr uint32_t kPlainPen = 0xFF0000, kHighlightPen = 0xFFFF00;
constexpr int32_t kPenWidth = 2, kCorner = 32;
constexpr int32_t kHotSpotRight = 748;
constexpr int32_t kTextIndent = 25;  // text lines sit to the right of the speakers' names

bool has_slider(const OwnedPtr<TMenuMan>& menu) { return menu && menu->GetItemCount() > TScnPlay::kScrollBarKnob; }

// The bytes of text that fit limit without splitting a double-byte character: a lead byte
// whose trail byte would not fit is left out with it.
size_t cut_text(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) {
    const size_t width = platform::is_lead_byte(uint8_t(text[n])) && text[n + 1] != 0 ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  return n;
}

}  // namespace

void TScnPlay::ClearHistory() {
  HistoryWrite = 0;
  HistoryCount = 0;
}

int32_t TScnPlay::HistoryHeld() const { return std::clamp(HistoryCount, 0, int32_t(kHistoryLines)); }

uint8_t* TScnPlay::NextHistoryEntry() {
  uint8_t* entry = HistoryBuffer.data() + size_t(uint32_t(HistoryWrite) % kHistoryLines) * kHistoryLineSize;
  std::memset(entry, 0, kHistoryLineSize);
  // 2^31 is a multiple of 256: after INT32_MAX the index goes on at 0 in the same slot
  // order, and never turns negative, which a save would refuse.
  HistoryWrite = HistoryWrite == INT32_MAX ? 0 : HistoryWrite + 1;
  HistoryCount = std::min(HistoryHeld() + 1, int32_t(kHistoryLines));
  return entry;
}

void TScnPlay::AddHistoryLine(const char* text) {
  if (OnCallReturn) return;
  uint8_t* entry = NextHistoryEntry();
  std::memcpy(entry, text, cut_text(text, kHistoryLineSize - 1));
}

void TScnPlay::AddHistorySpeaker(const char* name) {
  if (OnCallReturn) return;
  static constexpr char kOpen[] = "%【", kClose[] = "】";
  const bool voiced = platform::rd_i32(VoiceRecord + kVoiceOffset) != 0;
  // Room for the brackets, the NUL and either the voice mark with its record or a 0 byte.
  const size_t room = kHistoryLineSize - (sizeof kOpen - 1) - (sizeof kClose - 1) - 2 - (voiced ? kVoiceMark : 0);
  const size_t n = cut_text(name, room);
  uint8_t* entry = NextHistoryEntry();
  uint8_t* p = entry;
  p = std::copy_n(kOpen, sizeof kOpen - 1, p);
  p = std::copy_n(name, n, p);
  p = std::copy_n(kClose, sizeof kClose - 1, p);
  ++p;  // the NUL
  if (voiced) {
    *p++ = '#';
    std::memcpy(p, VoiceRecord, kVoiceMark);
  }
}

const char* TScnPlay::GetHistoryLine(int32_t index) const {
  const int32_t count = HistoryHeld();
  if (count == 0) return nullptr;
  index = std::clamp(index, 0, count - 1);
  const uint32_t slot = (uint32_t(HistoryWrite) - uint32_t(count) + uint32_t(index)) % kHistoryLines;
  return reinterpret_cast<const char*>(HistoryBuffer.data() + size_t(slot) * kHistoryLineSize);
}

std::string_view TScnPlay::HistoryText(int32_t index) const {
  const char* entry = GetHistoryLine(index);
  return entry ? scn_detail::field_text(reinterpret_cast<const uint8_t*>(entry), kHistoryLineSize) : std::string_view();
}

// ----- The view.

void TScnPlay::LoadScrollBar(const std::string& path) {
  ScrollBarMenu.reset();
  if (!Box) return;
  // Without its image set the scroll bar stays an empty menu, and the view keeps its own
  // top entry (HistoryTop).
  OwnedPtr<TMenuMan> menu = own(new TMenuMan(Box));
  if (DataArchive && DataArchive->OpenFile(path)) {
    menu->Load(DataArchive->Path, DataArchive->Handle);
    DataArchive->DetachHandle();
  }
  menu->OnSelect = [this](void* sender, int32_t index) { ScrollBarSelect(sender, index); };
  ScrollBarMenu = std::move(menu);
}

int32_t TScnPlay::HistoryTop() const {
  return has_slider(ScrollBarMenu) ? ScrollBarMenu->GetItemValue(kScrollBarKnob) : history_top_;
}

void TScnPlay::SetHistoryTop(int32_t top) {
  if (has_slider(ScrollBarMenu)) ScrollBarMenu->SetItemValue(kScrollBarKnob, top);
  else history_top_ = std::clamp(top, 0, history_top_max_);
}

void TScnPlay::SetHistoryRange(int32_t max) {
  if (has_slider(ScrollBarMenu)) {
    ScrollBarMenu->SetItemMin(kScrollBarKnob, 0);
    ScrollBarMenu->SetItemMax(kScrollBarKnob, max);
  } else {
    history_top_max_ = std::max(max, 0);
  }
}

void TScnPlay::ToggleHistory() {
  if (HistoryOpen || HistoryHeld() == 0) {
    CloseHistory();
    return;
  }
  if (Paused) {
    if (Box && MsgUnit) Box->Draw(nullptr, MsgUnit, 0, 0);
    WindowShown = true;
    Fire(OnWindowShow, true);
  }
  OpenHistory();
}

void TScnPlay::OpenHistory() {
  if (HistoryHeld() == 0 || !Box) return;
  // Without its layout the view has nowhere to draw, and the game goes on as it was.
  tagTXTLAYOUT* layout = Box->FindTextLayout(kHistoryLayoutName);
  if (!layout) return;
  SetPause(true);
  FlushText();
  if (CursorShown(ClickCursor.get())) EraseCursor(ClickCursor.get());
  if (CursorShown(PageCursor.get())) EraseCursor(PageCursor.get());
  HotSpotCount = 0;
  HistoryLayout = layout;
  Box->UpdateLayoutRect(layout);
  layout->TextRect.top = 8;
  layout->TextRect.right += 32;  // room for the scroll bar
  Box->CopyUnit(MsgUnit, nullptr);
  Box->DrawHalf(nullptr, BgUnit, 0, 0);
  WindowShown = false;
  Fire(OnWindowShow, false);
  HistoryOpen = true;
  SetHistoryRange(HistoryHeld() - layout->Rows);
  // The newest page is shown first.
  SetHistoryTop(has_slider(ScrollBarMenu) ? ScrollBarMenu->GetItemMax(kScrollBarKnob) : history_top_max_);
  if (ScrollBarMenu) {
    ScrollBarMenu->OnSelect = [this](void* sender, int32_t index) { ScrollBarSelect(sender, index); };
    ScrollBarMenu->Paint();
  }
  DrawHistory();
  NotifyRedraw();
}

void TScnPlay::DrawHistory() {
  HotSpotCount = 0;
  FocusedHotSpot = -1;
  tagTXTLAYOUT* layout = HistoryLayout;
  if (!layout || !Box) return;
  Box->DrawHalfRect(nullptr, BgUnit, layout->TextRect);
  Box->SetHollowBrush();
  Box->SetPen(PS_SOLID, kPenWidth, kPlainPen);
  const int32_t count = HistoryHeld();
  if (count == 0) return;
  const int32_t top = HistoryTop();
  const int32_t end = std::min(top + layout->Rows, count);
  layout->Line = 0;
  layout->Column = 0;
  VoiceHotSpot* open = nullptr;
  for (int32_t i = top; i < end; ++i) {
    const std::string_view entry = HistoryText(i);
    if (!entry.empty() && entry[0] == '/') {
      Box->NewLine(layout);
      // A page end closes the band of the voiced speaker above it.
      if (open) {
        open->Y1 = layout->PenY - layout->Descent - 8;
        Box->DrawRoundRect(TRect{open->X0, open->Y0, open->X1, open->Y1}, kCorner, kCorner);
        open->State = 1;
        open = nullptr;
      }
    } else if (!entry.empty() && entry[0] == '%') {
      const char* text = HoldLine(entry.substr(1));
      Box->BeginText(layout, layout->Line, text);
      layout->TextColor = 9;
      // The voice record counts only when it lies wholly inside the entry.
      const auto* raw = reinterpret_cast<const uint8_t*>(GetHistoryLine(i));
      const size_t mark = entry.size() + 1;
      if (mark + 1 + kVoiceMark <= size_t(kHistoryLineSize) && raw[mark] == '#' && HotSpotCount < kVoiceHotSpots) {
        VoiceHotSpot& spot = VoiceHotSpots[HotSpotCount];
        spot = VoiceHotSpot{};
        spot.Index = HotSpotCount++;
        spot.Voice = raw + mark + 1;
        spot.X0 = layout->X + 8;
        spot.X1 = kHotSpotRight;
        spot.Y0 = layout->PenY - layout->Descent + 2;
        open = &spot;
      }
      Box->DrawLayoutText(nullptr, layout);
      Box->NewLine(layout);
    } else {
      const char* text = HoldLine(entry);
      Box->BeginText(layout, layout->Line, text);
      layout->TextColor = 7;
      layout->PenX += kTextIndent;
      Box->DrawLayoutText(nullptr, layout);
      Box->NewLine(layout);
    }
  }
  Box->CurrentColor = 15;
  UpdateVoiceHotSpots(MouseX, MouseY);
  NotifyRedraw();
}

bool TScnPlay::UpdateVoiceHotSpots(int32_t x, int32_t y) {
  FocusedHotSpot = -1;
  if (!Box) return false;
  Box->SetHollowBrush();
  bool changed = false;
  for (int32_t i = 0; i < HotSpotCount && i < kVoiceHotSpots; ++i) {
    VoiceHotSpot& spot = VoiceHotSpots[i];
    const TRect outline{spot.X0, spot.Y0, spot.X1, spot.Y1};
    if ((spot.State == 1 || spot.State == 2) && spot.X0 <= x && x < spot.X1 && spot.Y0 <= y && y < spot.Y1) {
      spot.State = 2;
      Box->SetPen(PS_SOLID, kPenWidth, kHighlightPen);
      Box->DrawRoundRect(outline, kCorner, kCorner);
      FocusedHotSpot = spot.Index;
      changed = true;
    } else if (spot.State == 2) {
      Box->SetPen(PS_SOLID, kPenWidth, kPlainPen);
      Box->DrawRoundRect(outline, kCorner, kCorner);
      changed = true;
    }
  }
  return changed;
}

void TScnPlay::CloseHistory() {
  ForgetVoice();
  if (Box && MsgUnit) Box->Draw(nullptr, MsgUnit, 0, 0);
  HistoryOpen = false;
  SetPause(false);
  Fire(OnHistoryClose, this);
  WindowShown = true;
  Fire(OnWindowShow, true);
  NotifyWindowChange();
  // The hover is tested again where the pointer is now.
  ClickPending = false;
  MovePending = true;
  ProcessMove();
  RedrawRequest = true;
}

void TScnPlay::ScrollBarSelect(void*, int32_t index) {
  if (index == 0) SetHistoryTop(HistoryTop() + 1);
  else if (index == 1) SetHistoryTop(HistoryTop() - 1);
  DrawHistory();
}

void TScnPlay::WheelDown() {
  if (!Running) return;
  if (!HistoryOpen) {
    if (!Paused && !WindowHiddenByUser) Advance();
    return;
  }
  SetHistoryTop(HistoryTop() + 1);
  DrawHistory();
  if (ScrollBarMenu) ScrollBarMenu->Paint();
  RedrawRequest = true;
}

void TScnPlay::WheelUp() {
  if (!HistoryOpen || HistoryTop() <= 0) return;
  SetHistoryTop(HistoryTop() - 1);
  DrawHistory();
  if (ScrollBarMenu) ScrollBarMenu->Paint();
  RedrawRequest = true;
}

bool TScnPlay::ReplayHistoryVoice() {
  if (FocusedHotSpot < 0 || FocusedHotSpot >= HotSpotCount) return false;
  SetVoiceRecord(VoiceHotSpots[FocusedHotSpot].Voice, int32_t(kVoiceMark));
  ReplayVoice();
  return true;
}
