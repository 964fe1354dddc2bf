#pragma once
// Pointer events as the window delivers them to the engine: the button of a press or
// release, and the shift keys and buttons held.
#include <cstdint>

namespace platform {

enum MouseButton : int32_t { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2 };

// A set of the flags below.
using ShiftState = uint32_t;
enum : ShiftState {
  kShiftShift = 1u << 0,
  kShiftAlt = 1u << 1,
  kShiftCtrl = 1u << 2,
  kShiftLeft = 1u << 3,
  kShiftRight = 1u << 4,
  kShiftMiddle = 1u << 5,
  kShiftDouble = 1u << 6,
};

// The flag of a held button.
constexpr ShiftState button_shift(MouseButton button) {
  return button == kMouseLeft ? kShiftLeft : button == kMouseRight ? kShiftRight : kShiftMiddle;
}

}  // namespace platform
