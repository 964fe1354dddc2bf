// The dot sub-commands: byte 2 of a '.' record selects the command, operands follow from
// byte 3. Each answers whether the run of records goes on (true) or the step re-runs.
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/le.h"

namespace {
const char* text_at(const uint8_t* rec, int off) { return reinterpret_cast<const char*>(rec + off); }
}  // namespace

bool TScnPlay::DoDotCommand(const uint8_t* rec) {
  switch (rec[2]) {
    case 0:
      Stop();
      return false;
    case 1:
    case 2:
      DoCondition(rec, rec[2] == 2);
      return true;
    case 3:
      SkipToEndif();
      return true;
    case 4:
      return false;
    case 5:
      TransitionsOff = false;
      ReshowWindows = false;
      RedrawRequest = true;
      PaintScriptMenus();
      WaitState = kWaitChoice;
      Fire(OnWait, this);
      return false;
    case 6:
      if (!CallStack.empty()) Return();
      else WaitState = kWaitEnded;
      return false;
    case 9:
    case 10:
      if (OnMenuShow) OnMenuShow(rec[2] == 10);
      return false;
    case 11:
    case 12:
      HostFlag = rec[2] == 12;
      Fire(OnHostFlagChange, nullptr);
      return false;
    case 13:
      TransitionsOff = true;
      return true;
    case 14:
      TransitionsOff = false;
      RedrawRequest = true;
      return false;
    case 16:
      TimerBase = int32_t(platform::time_get_time());
      return false;
    case 17: {
      // Wrapping arithmetic: the timer is a 32-bit count that crosses 2^31 and 2^32.
      WaitUntil = int32_t(uint32_t(TimerBase) + uint32_t(platform::rd_i32(rec + 3)));
      int32_t ahead = int32_t(uint32_t(WaitUntil) - platform::time_get_time());
      if (ahead >= 0 && ahead <= 1000000) WaitState = kWaitTimer;
      return false;
    }
    case 24:
      ReshowWindows = true;
      return true;
    case 25:
      ReshowScreen();
      return false;
    case 26:
      GalleryMode = rec[3] != 0;
      return true;
    case 27:
    case 33:
    case 41:
      return true;
    case 28:
      // Unchecking answers re-run only for an empty item name.
      return rec[3] != 0;
    case 29:
      FireHostValue(platform::rd_i16(rec + 3));
      return true;
    case 30:
      ScenarioListMode = rec[3] != 0;
      return true;
    case 31:
    case 32: {
      bool seen = IsScenarioSeen(text_at(rec, 3));
      if (rec[2] == 31 ? !seen : seen) SkipToElseOrEndif();
      return true;
    }
    case 34:
      if (OnQuery && OnQuery(text_at(rec, 3)) == 0) WaitState = kWaitHost;
      return false;
    case 36:
      if (ScenarioListMode && !CallStack.empty()) Return();
      return false;
    case 37:
      SwapLayers();
      return false;
    case 40:
      WaitState = kWaitCornerPage;
      return false;
    case 42:
      SetupScroll(rec);
      return false;
    case 43:
      TransitionsOff = false;
      ReshowWindows = false;
      RedrawRequest = true;
      WaitState = kWaitAnimation;
      Fire(OnWait, this);
      return false;
    default:
      // The menus, parts image sets, pictures and movies of the other sub-commands are drawn
      // by their own families; every unknown number re-runs.
      return false;
  }
}
