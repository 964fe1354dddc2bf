#pragma once
// Keys as the window delivers them to the engine: the platform's virtual-key codes.
#include <cstdint>

namespace platform {

enum VirtualKey : int32_t {
  kKeyReturn = 13,
  kKeyControl = 17,
  kKeySpace = 32,
  kKeyUp = 38,
  kKeyDown = 40,
  kKeyPad0 = 96,
  kKeyPad2 = 98,
  kKeyPad8 = 104,
};

}  // namespace platform
