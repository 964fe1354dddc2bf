#pragma once
// Keys as the window delivers them to the engine: the platform's virtual-key codes. Letters
// and digits are their upper-case ASCII codes ('A' 65, '0' 48).
#include <cstdint>

namespace platform {

enum VirtualKey : int32_t {
  kKeyBack = 8,
  kKeyTab = 9,
  kKeyClear = 12,  // the keypad's 5 with NumLock off
  kKeyReturn = 13,
  kKeyShift = 16,
  kKeyControl = 17,
  kKeyMenu = 18,  // Alt
  kKeyPause = 19,
  kKeyCapital = 20,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPrior = 33,
  kKeyNext = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyInsert = 45,
  kKeyDelete = 46,
  kKeyPad0 = 96,
  kKeyPad2 = 98,
  kKeyPad8 = 104,
  kKeyPad9 = 105,
  kKeyMultiply = 106,
  kKeyAdd = 107,
  kKeySubtract = 109,
  kKeyDecimal = 110,
  kKeyDivide = 111,
  kKeyF1 = 112,
  kKeyF12 = 123,
  kKeyNumLock = 144,
  kKeyScroll = 145,
};

}  // namespace platform
