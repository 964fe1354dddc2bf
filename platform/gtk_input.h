#pragma once
// GDK's input in the form's values: key symbols to virtual-key codes, modifier masks and
// button numbers to shift states and buttons. The arguments are GDK's plain numbers, so
// that no GTK type appears here and the mapping is known without a display.
#include <cstdint>

#include "platform/keys.h"
#include "platform/mouse.h"

namespace platform {

// The virtual-key code of a key symbol; 0 when the form has none. The keypad follows
// NumLock through the symbol that the keyboard gives: KP_2 is the keypad's 2 (98), KP_Down
// the down arrow (40), as the original system reports them.
uint16_t virtual_key_of(uint32_t keyval);

// Shift, Alt (Mod1), Control and buttons 1 to 3 of a GDK modifier mask.
ShiftState shift_of(uint32_t modifiers);

// A key event's state: GDK reports the modifiers before the event, the form after it, so a
// press of Ctrl carries Ctrl and its release no longer does.
ShiftState key_shift_of(uint32_t modifiers, uint16_t key, bool press);

// Buttons 1, 2 and 3 are left, middle and right; false for the others.
bool mouse_button_of(uint32_t gdk_button, MouseButton& button);

// A button event's state: a press includes its button, a release no longer does.
ShiftState button_shift_of(uint32_t modifiers, MouseButton button, bool press);

}  // namespace platform
