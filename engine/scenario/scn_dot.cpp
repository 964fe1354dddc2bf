// The dot sub-commands: byte 2 of a '.' record selects the command, operands follow from
// byte 3. Each answers whether the run of records goes on (true) or the step re-runs.
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/le.h"

namespace {
// Texts end inside the work area, which is cleared past the record.
const char* text_at(const uint8_t* rec, int off) { return reinterpret_cast<const char*>(rec + off); }
}  // namespace

// ScriptPos already stands past this record, so a re-run loses nothing, and conditionals and
// returns move on from there. A command that sets WaitState answers false, which makes Execute
// hand the new state to the step machine before another record runs.
bool TScnPlay::DoDotCommand(const uint8_t* rec) {
  switch (rec[2]) {
    case scn::kDotStop:
      Stop();
      return false;
    case scn::kDotIf:
    case scn::kDotIfNot:
      // A true test changes nothing and the then-branch follows. A false one moves ScriptPos past
      // the matching else or endif. An unknown kind or comparison skips nothing, even for the
      // inverted form.
      DoCondition(rec, rec[2] == scn::kDotIfNot);
      return true;
    case scn::kDotElse:
      // Reached only by running off the end of a then-branch, since a failed test lands behind the
      // else. The scan keeps no nesting depth: the first endif it meets ends it.
      SkipToEndif();
      return true;
    case scn::kDotEndif:
      return false;
    case scn::kDotChoiceWait:
      // Both switches hold only up to the next choice or animation wait, so a script sets them
      // again after it.
      TransitionsOff = false;
      ReshowWindows = false;
      RedrawRequest = true;
      PaintScriptMenus();
      WaitState = kWaitChoice;
      Fire(OnWait, this);
      return false;
    case scn::kDotReturn:
      // Unlike the return record, this leaves FastForward alone when no call is pending, and the
      // step re-runs instead of ending.
      if (!CallStack.empty()) Return();
      else WaitState = kWaitEnded;
      return false;
    case scn::kDotHideMenuBar:
    case scn::kDotShowMenuBar:
      Fire(OnMenuShow, rec[2] == scn::kDotShowMenuBar);
      return false;
    case scn::kDotHostFlagOff:
    case scn::kDotHostFlagOn:
      // Set before the event fires, so a handler that reads HostFlag finds the new value.
      HostFlag = rec[2] == scn::kDotHostFlagOn;
      Fire(OnHostFlagChange, nullptr);
      return false;
    case scn::kDotTransitionsOff:
      TransitionsOff = true;
      return true;
    case scn::kDotTransitionsOn:
      TransitionsOff = false;
      RedrawRequest = true;
      return false;
    case scn::kDotTimerStart:
      TimerBase = int32_t(platform::time_get_time());
      return false;
    case scn::kDotTimerWait: {
      // Wrapping arithmetic: the timer is a 32-bit count that crosses 2^31 and 2^32.
      WaitUntil = int32_t(uint32_t(TimerBase) + uint32_t(platform::rd_i32(rec + 3)));
      // The signed difference stays right across the wrap: base 0x7FFFFFF0 plus 100 gives
      // 0x80000054, and at time 0x80000000 that is 84 ahead.
      int32_t ahead = int32_t(uint32_t(WaitUntil) - platform::time_get_time());
      // The wait counts from TimerBase, not from now: base 5000 and operand 300 leave 200 at time
      // 5100. At 5400 the result is -100, so the script goes on without waiting.
      if (ahead >= 0 && ahead <= 1000000) WaitState = kWaitTimer;
      return false;
    }
    case scn::kDotLoadPartsSet:
      LoadPartsFile(text_at(rec, 3));
      return false;
    case scn::kDotFreePartsSet:
      FreePartsFile(text_at(rec, 3));
      return false;
    case scn::kDotOpenMenu:
      OpenScriptMenu(text_at(rec, 3));
      return false;
    case scn::kDotCloseMenu:
      CloseScriptMenu();
      return false;
    case scn::kDotOpenSubMenu:
      OpenSubMenu(text_at(rec, 3));
      return false;
    case scn::kDotDeleteSubMenu:
      SubMenu.reset();
      return false;
    case scn::kDotReshowWindows:
      ReshowWindows = true;
      return true;
    case scn::kDotReshowScreen:
      ReshowScreen();
      return false;
    case scn::kDotGalleryMode:
      // A record of three bytes has no operand and reads 0 here, which turns the mode off.
      GalleryMode = rec[3] != 0;
      return true;
    case scn::kDotCheckItem:
      // Unknown items are ignored by the menu's setters (FindItem gives -1).
      if (ScriptMenu) ScriptMenu->SetItemChecked(ScriptMenu->FindItem(text_at(rec, 3)), true);
      return true;
    case scn::kDotUncheckItems:
      // Unchecking answers re-run only for an empty item name.
      if (rec[3] == 0) return false;
      UncheckMenuItems(text_at(rec, 3));
      return true;
    case scn::kDotDisableItem:
      if (ScriptMenu) ScriptMenu->SetItemEnabled(ScriptMenu->FindItem(text_at(rec, 3)), false);
      return true;
    case scn::kDotDrawMenuPart:
      if (ScriptMenu) ScriptMenu->DrawPart(text_at(rec, 3));
      return true;
    case scn::kDotHostValue:
      FireHostValue(platform::rd_i16(rec + 3));
      return true;
    case scn::kDotScenarioListMode:
      ScenarioListMode = rec[3] != 0;
      return true;
    case scn::kDotIfSeen:
    case scn::kDotIfNotSeen: {
      bool seen = IsScenarioSeen(text_at(rec, 3));
      // The branch is skipped when the test fails: for an unseen scenario the first form skips and
      // the second runs on.
      if (rec[2] == scn::kDotIfSeen ? !seen : seen) SkipToElseOrEndif();
      return true;
    }
    case scn::kDotQueryHost:
      // The player waits only when a handler exists and answers 0.
      if (OnQuery && Fire(OnQuery, text_at(rec, 3)) == 0) WaitState = kWaitHost;
      return false;
    case scn::kDotMovie:
      PlayMovie(text_at(rec, 4), char(rec[3]));
      return false;
    case scn::kDotListReturn:
      // Outside list mode, or with no call pending, this does nothing, where the plain return
      // would end the scenario.
      if (ScenarioListMode && !CallStack.empty()) Return();
      return false;
    case scn::kDotSwapLayers:
      SwapLayers();
      return false;
    case scn::kDotCornerPageWait:
      WaitState = kWaitCornerPage;
      return false;
    case scn::kDotScroll:
      SetupScroll(rec);
      return false;
    case scn::kDotAnimationWait:
      TransitionsOff = false;
      ReshowWindows = false;
      RedrawRequest = true;
      WaitState = kWaitAnimation;
      Fire(OnWait, this);
      return false;
    case scn::kDotClearWindows:
      ClearWindows();
      return false;
    default:
      // 7, 8, 15, 38, 39 and every number above 44: nothing, and the step runs again.
      return false;
  }
}
