// Pointer and key input: host events are recorded as they come and handled at the start of
// the next step (clicks, moves, hover over buttons and link words).
#include <memory>
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/keys.h"
#include "platform/mouse.h"

// Holds the latest click and pointer position until ProcessClick and ProcessMove take them up. A
// later event overwrites one still waiting, so each call handles at most one click or move, while
// MouseUp and the key handlers act at once. Clicks and moves share MouseX, MouseY and MouseShift,
// so a move that follows a click also moves the point at which that click is judged. ProcessMove
// leads to UpdateHover, which picks the button or link word that ProcessClick then acts on.
void TScnPlay::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y) {
  if (button == 1) FastForward = false;
  // One-shot: drops this press and any click still waiting, and leaves the recorded position as it
  // was.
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

void TScnPlay::MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y) {
  if (!HistoryOpen || !ScrollBarMenu) return;
  if (ScrollBarMenu->MouseUp(nullptr, button, shift, x, y)) {
    ScrollBarMenu->Paint();
    RedrawRequest = true;
  }
}

void TScnPlay::KeyDown(int32_t key, uint32_t) {
  if (!Running || HistoryOpen) return;
  if (key == platform::kKeyControl) {
    if (WindowHiddenByUser) return;
    // The wait is passed over only when the skip was allowed.
    if (CtrlSkipOn() && (WaitState == kWaitClick || WaitState == kWaitPage || WaitState == kWaitCornerPage))
      Advance();
    return;
  }
  // During a choice the keys work on the button focus; the return keeps Return and Space from
  // reaching Advance below.
  if (WaitState == kWaitChoice) {
    if (key == platform::kKeyDown || key == platform::kKeyPad2) FocusNext();
    else if (key == platform::kKeyUp || key == platform::kKeyPad8) FocusPrev();
    else if (key == platform::kKeyReturn || key == platform::kKeyPad0) ClickButton();
    return;
  }
  if ((key == platform::kKeyReturn || key == platform::kKeySpace) && !WindowHiddenByUser) Advance();
}

void TScnPlay::KeyUp(int32_t key, uint32_t) {
  // HistoryOpen is not tested here, so a skip begun before the history opened still ends with the
  // key.
  if (key == platform::kKeyControl && Running) CtrlSkipOff();
}

void TScnPlay::ProcessClick() {
  if (!ClickPending) return;
  // Cleared before any handler runs, so a click recorded meanwhile waits for the next call. A
  // click that comes while nothing runs is dropped.
  ClickPending = false;
  const int32_t button = PendingButton;
  const uint32_t shift = MouseShift;
  const int32_t x = MouseX, y = MouseY;
  if (!Running) return;
  // Only a right click ends a host or movie wait; other buttons are used up without effect.
  if (WaitState == kWaitHost) {
    if (button == platform::kMouseRight) {
      Fire(OnQuery, "0");
      WaitState = kWaitRun;
    }
    return;
  }
  if (WaitState == kWaitMovie) {
    if (button == platform::kMouseRight) {
      StopMovie();
      WaitState = kWaitRun;
    }
    return;
  }
  if (HistoryOpen) {
    if (button == platform::kMouseRight) {
      CloseHistory();
    } else if (ScrollBarMenu && ScrollBarMenu->MouseDown(nullptr, button, shift, x, y)) {
      ScrollBarMenu->Paint();
      RedrawRequest = true;
    } else {
      ReplayHistoryVoice();
    }
    return;
  }
  if (Paused) return;
  if (button == platform::kMouseRight) {
    // A right click cancels one thing at a time: first the read skip, then the manual skip. Only
    // with neither on does it reach the menus and the window toggle.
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
  // The script menus' own hooks do the rest.
  if (ScriptMenu) ScriptMenu->MouseDown(this, button, shift, x, y);
  if (SubMenu) SubMenu->MouseDown(this, button, shift, x, y);
  if (button == platform::kMouseLeft) {
    if (WindowHiddenByUser) {
      ToggleWindow();
      return;
    }
    if (FocusedButton) {
      // A nonzero result means the handler has dealt with the click, and ClickButton is left out.
      if (Fire(OnButtonClick, FocusedButton) != 0) return;
      ClickButton();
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
      // Copied because the handler may clear LinkList, which owns the word.
      const std::string word = HoverLink->Word;
      Fire(OnLinkClick, word.c_str());
      return;
    }
    if (HotRectCount > 0) {
      for (int i = 0; i < HotRectCount && i < kHotRects; ++i) {
        const int32_t* r = HotRects[i];
        // The edges do not count: with 10 and 20 as left and right, x hits from 11 to 19.
        if (r[0] < x && x < r[2] && r[1] < y && y < r[3]) {
          WaitState = kWaitAdvance;
          HotRectCount = 0;
          Advance();
          return;
        }
      }
      // While hot rectangles are set, a left click outside them does not advance.
      return;
    }
    Advance();
    return;
  }
  // With a menu open or in gallery mode a right click never toggles the window.
  if (GalleryMode || ScriptMenu || SubMenu) return;
  if (button == platform::kMouseRight && WaitState != kWaitChoice && CurrentWindow &&
      CurrentWindow.LayoutIndex() == 0)
    ToggleWindow();
}

void TScnPlay::ProcessMove() {
  if (!MovePending) return;
  MovePending = false;
  if (!Running) return;
  const uint32_t shift = MouseShift;
  const int32_t x = MouseX, y = MouseY;
  if (HistoryOpen) {
    const int32_t top = HistoryTop();
    if (ScrollBarMenu && ScrollBarMenu->MouseMove(nullptr, shift, x, y)) {
      // A dragged knob shows the entries it points at. Its dirty mark alone does not tell: a
      // move that also takes the focus off the knob repaints the menu, which clears the mark.
      if (ScrollBarMenu->GetItemDirty(kScrollBarKnob) || HistoryTop() != top) DrawHistory();
      ScrollBarMenu->Paint();
      RedrawRequest = true;
    } else if (UpdateVoiceHotSpots(x, y)) {
      // Only ever set here: a redraw that something else asked for must not be dropped.
      RedrawRequest = true;
    }
    return;
  }
  if (WindowMenu && WindowShown) WindowMenu->MouseMove(this, shift, x, y);
  if (ScriptMenu && ScriptMenu->MouseMove(this, shift, x, y)) {
    RedrawRequest = true;
    // The second menu lies over the script menu, so it is painted again after a change below it.
    if (SubMenu) SubMenu->Paint();
  }
  if (SubMenu && SubMenu->MouseMove(this, shift, x, y)) RedrawRequest = true;
  UpdateHover(x, y);
}

namespace {

bool inside(const tagSBUTTON& b, int32_t x, int32_t y) {
  return b.Left < x && x < b.Right && b.Top < y && y < b.Bottom;
}

}  // namespace

// Buttons come before link words. A point on no button drops the focus, if there are buttons at
// all, and goes on to the links.
void TScnPlay::UpdateHover(int32_t x, int32_t y) {
  if (Paused || WaitState == kWaitTransition || WaitState == kWaitAnimation || WaitState == kWaitEffect) return;
  // The first button under the point takes the focus, and nothing else is looked at.
  for (size_t i = 0; i < ButtonList.size(); ++i) {
    tagSBUTTON* b = ButtonList[i].get();
    bool hit = false;
    switch (b->Kind) {
      case kButtonImage:
        if (!inside(*b, x, y)) break;
        // A nonzero result ends the whole pass: the focus stays as it is and no link is looked at.
        if (Fire(OnButtonHover, b) != 0) return;
        hit = true;
        break;
      case kButtonPattern:
        hit = Box && b->Sprite && Box->HitTestPatternAt(b->Sprite, 0, b->X, b->Y, x, y);
        break;
      case kButtonAnimation:
        hit = !PressedButton && Box && b->Animation && Box->HitTestAnim(b->Animation.get(), x, y);
        break;
      case kButtonRegister:
        // A missing pattern is never hit.
        if (!Box || !b->Sprite || b->Left < 0) break;
        // For this kind Left and Right are no edges: Left goes into the hit test and Right keeps
        // its result, where a negative value means no hit.
        b->Right = Box->HitTestPattern(b->Sprite, b->Left, x - b->X, y - b->Y);
        hit = b->Right >= 0;
        break;
      case kButtonImageSet:
        hit = inside(*b, x, y);
        break;
      default:
        break;
    }
    if (hit) {
      FocusButton(b);
      return;
    }
  }
  if (!ButtonList.empty()) Unfocus();
  if (WindowHiddenByUser) return;
  LINKWORDS* hit = nullptr;
  for (const std::unique_ptr<LINKWORDS>& link : LinkList) {
    if (link->X0 < x && x < link->X1 && link->Y0 < y && y < link->Y1) {
      hit = link.get();
      break;
    }
  }
  // Staying on the same word must end here: grabbing again would save the underline as part of the
  // background.
  if (hit == HoverLink) return;
  // The old word's pixels go back before the new ones are saved, in case the two overlap. This
  // call also nulls HoverLink, so the assignment has to follow it.
  UnhighlightLink();
  HoverLink = hit;
  HighlightLink();
}

void TScnPlay::HighlightLink() {
  if (!HoverLink || !Box) return;
  const LINKWORDS& w = *HoverLink;
  LinkSaveUnder.reset();
  // Both edges are included: X0 = 100 and X1 = 149 give a width of 50.
  int32_t width = w.X1 - w.X0 + 1, height = w.Y1 - w.Y0 + 1;
  if (width <= 0 || height <= 0) return;
  auto under = std::make_unique<TDIBUnit>();
  under->Create(width, height, 24);
  under->X = w.X0;
  under->Y = w.Y0;
  TRect at{w.X0, w.Y0, w.X1, w.Y1};
  // Grabbed before the line is drawn, so that UnhighlightLink can put back the bare pixels.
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
