// The dot sub-commands: byte 2 of a '.' record selects the command, operands follow from
// byte 3. Each answers whether the run of records goes on (true) or the step re-runs.
#include "engine/scenario/scn_play.h"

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
    case 6:
      if (!CallStack.empty()) Return();
      else WaitState = kWaitEnded;
      return false;
    case 13:
    case 24:
    case 26:
    case 27:
    case 29:
    case 30:
    case 33:
    case 41:
      return true;
    case 28:
      // Unchecking answers re-run only for an empty item name.
      return rec[3] != 0;
    case 31:
    case 32:
      return true;
    default:
      return false;
  }
}
