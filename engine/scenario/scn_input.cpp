// Pointer and key input: host events are recorded as they come and handled at the start of
// the next step (clicks, moves and hover over link words).
#include <memory>
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"

void TScnPlay::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y) {
  if (button == 1) FastForward = false;
  if (SwallowClick) {
    SwallowClick = false;
    ClickPending = false;
    return;
  }
  PendingButton = uint8_t(button);
  MouseShift = shift;
  MouseX = x;
  MouseY = y;
  ClickPending = true;
}

void TScnPlay::MouseMove(uint32_t shift, int32_t x, int32_t y) {
  MouseX = x;
  MouseY = y;
  MouseShift = shift;
  MovePending = true;
}

void TScnPlay::KeyDown(int32_t key, uint32_t) {
  if (!Running || HistoryOpen) return;
  if (key == 17) {
    if (WindowHiddenByUser) return;
    if (!(SkipReadLimit && SkipRead && !AlreadyRead)) {
      StopVoiceLine();
      SetSkip(true);
      NotifyWindowChange();
    }
    if (WaitState == kWaitClick || WaitState == kWaitPage || WaitState == kWaitCornerPage) Advance();
    return;
  }
  // The keys of a choice wait move the focus between buttons, which that family handles.
  if (WaitState == kWaitChoice) return;
  if ((key == 13 || key == 32) && !WindowHiddenByUser) Advance();
}

void TScnPlay::KeyUp(int32_t key, uint32_t) {
  if (key != 17 || !Running) return;
  SetSkip(false);
  NotifyWindowChange();
}

void TScnPlay::ProcessClick() {
  if (!ClickPending) return;
  ClickPending = false;
  const uint8_t button = PendingButton;
  const int32_t x = MouseX, y = MouseY;
  if (!Running) return;
  if (WaitState == kWaitHost) {
    if (button == 1) {
      Fire(OnQuery, "0");
      WaitState = kWaitRun;
    }
    return;
  }
  if (WaitState == kWaitMovie) {
    if (button == 1) WaitState = kWaitRun;
    return;
  }
  // The history view takes every click while it is open.
  if (HistoryOpen) return;
  if (Paused) return;
  if (button == 1) {
    if (!SkipReadLimit && SkipRead) {
      SkipRead = false;
      Fire(OnReadSkipCancel, nullptr);
      return;
    }
    if (ManualSkip) {
      SetSkip(false);
      return;
    }
  }
  if (WaitState == kWaitTransition || WaitState == kWaitEffect) return;
  if (button == 0) {
    if (WindowHiddenByUser) {
      ToggleWindow();
      return;
    }
    if (HoverLink) {
      if (!OnLinkClick) return;
      if (WaitState == kWaitClick || WaitState == kWaitCornerPage) {
        EraseCursor(ClickCursor.get());
        if (CurrentLayout) ++CurrentLayout->Line;
      } else if (WaitState == kWaitPage) {
        EraseCursor(PageCursor.get());
        if (CurrentLayout) CurrentLayout->Line = 0;
      }
      std::string word = HoverLink->Word;
      Fire(OnLinkClick, word.c_str());
      return;
    }
    if (HotRectCount > 0) {
      for (int i = 0; i < HotRectCount && i < kHotRects; ++i) {
        const int32_t* r = HotRects[i];
        if (r[0] < x && x < r[2] && r[1] < y && y < r[3]) {
          WaitState = kWaitAdvance;
          HotRectCount = 0;
          Advance();
          return;
        }
      }
      return;
    }
    Advance();
    return;
  }
  if (GalleryMode || ScriptMenu || SubMenu) return;
  if (button == 1 && WaitState != kWaitChoice && CurrentWindow && CurrentWindow.LayoutIndex() == 0) ToggleWindow();
}

void TScnPlay::ProcessMove() {
  if (!MovePending) return;
  MovePending = false;
  if (!Running || HistoryOpen) return;
  UpdateHover(MouseX, MouseY);
}

void TScnPlay::UpdateHover(int32_t x, int32_t y) {
  if (Paused || WaitState == kWaitTransition || WaitState == kWaitAnimation || WaitState == kWaitEffect) return;
  if (WindowHiddenByUser) return;
  LINKWORDS* hit = nullptr;
  for (const std::unique_ptr<LINKWORDS>& link : LinkList) {
    if (link->X0 < x && x < link->X1 && link->Y0 < y && y < link->Y1) {
      hit = link.get();
      break;
    }
  }
  if (hit == HoverLink) return;
  UnhighlightLink();
  HoverLink = hit;
  HighlightLink();
}

void TScnPlay::HighlightLink() {
  if (!HoverLink || !Box) return;
  const LINKWORDS& w = *HoverLink;
  LinkSaveUnder.reset();
  int32_t width = w.X1 - w.X0 + 1, height = w.Y1 - w.Y0 + 1;
  if (width <= 0 || height <= 0) return;
  auto under = std::make_unique<TDIBUnit>();
  under->Create(width, height, 24);
  under->X = w.X0;
  under->Y = w.Y0;
  TRect at{w.X0, w.Y0, w.X1, w.Y1};
  Box->GrabRect(under.get(), nullptr, at);
  LinkSaveUnder = std::move(under);
  Box->DrawHLine(nullptr, w.X0, w.Y1 - 2, width, 0xFFFF00);
  RedrawRequest = true;
}

void TScnPlay::UnhighlightLink() {
  if (!HoverLink) return;
  if (LinkSaveUnder && Box) {
    Box->Draw(nullptr, LinkSaveUnder.get(), LinkSaveUnder->X, LinkSaveUnder->Y);
    LinkSaveUnder.reset();
    RedrawRequest = true;
  }
  HoverLink = nullptr;
}
