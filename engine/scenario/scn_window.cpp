// Message-window slots and the pages kept in them.
#include "engine/scenario/scn_play.h"

void TScnPlay::DoWindow(const uint8_t*) {
  ForgetVoice();
  // Opening and closing a window needs the compositor's text layouts; with none there is
  // nothing to open, and the current slot stays as it is.
}

int32_t TScnPlay::LayoutIndexOf(tagTXTLAYOUT*) {
  // Layout indexes are positions in the compositor's layout list; without one there is no
  // layout, not even the default window.
  return -1;
}

int32_t TScnPlay::FindLayoutIndex(const char*) { return -1; }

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

void TScnPlay::StartPage(WindowSlot slot) {
  ClearLinkWords();
  ReloadTypingDelay();
  slot.SetFlags((slot.Flags() & ~WindowSlot::kPageMark) | WindowSlot::kPageDrawn);
  slot.SetLineCount(0);
  slot.SetTextEnd(0);
  ClearLayoutPage();
}

void TScnPlay::BeginTypingLine(WindowSlot) {}

void TScnPlay::ClearLayoutPage() {}

void TScnPlay::EmptyCurrentSlot() {
  if (!CurrentWindow) return;
  CurrentWindow.SetSpeaker("");
  CurrentWindow.SetTextEnd(0);
  CurrentWindow.SetLineCount(0);
}

void TScnPlay::DoSpeaker(const uint8_t*) {}

void TScnPlay::ResetLayoutLine() {}

void TScnPlay::OpenWindow(tagTXTLAYOUT*) {}

void TScnPlay::DrawComposedWindow() {}
