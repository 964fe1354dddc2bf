#pragma once
// Pointer events as the window delivers them to the engine: the button of a press or
// release, and the shift keys and buttons held.
#include <cstdint>

namespace platform {

enum MouseButton : int32_t { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2 };

using ShiftState = uint32_t;

}  // namespace platform
