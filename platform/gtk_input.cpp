/*
 * Translates GDK key symbols, modifier masks and button numbers into the form's own codes, keeping
 * no state between calls. Key symbols go through contiguous ranges first and then a table. The two
 * event-specific shift functions start from the plain modifier mask and correct it for the key or
 * button that caused the event, so a key's code must be found before its shift state.
 */
#include "platform/gtk_input.h"

#include <gdk/gdk.h>

namespace platform {

namespace {

// One symbol and its code. Several symbols may share a code, such as both Shift keys, so the table
// can't be read backwards to find a symbol.
struct KeyCode {
  uint32_t keyval;
  uint16_t key;
};

// Symbols outside the letter, digit, function-key and keypad-digit ranges. Punctuation
// takes the codes of the US layout.
constexpr KeyCode kKeys[] = {
    {GDK_KEY_BackSpace, kKeyBack},
    {GDK_KEY_Tab, kKeyTab},
    {GDK_KEY_ISO_Left_Tab, kKeyTab},
    {GDK_KEY_KP_Tab, kKeyTab},
    {GDK_KEY_KP_Begin, kKeyClear},
    {GDK_KEY_Clear, kKeyClear},
    {GDK_KEY_Return, kKeyReturn},
    {GDK_KEY_KP_Enter, kKeyReturn},
    {GDK_KEY_ISO_Enter, kKeyReturn},
    {GDK_KEY_Shift_L, kKeyShift},
    {GDK_KEY_Shift_R, kKeyShift},
    {GDK_KEY_Control_L, kKeyControl},
    {GDK_KEY_Control_R, kKeyControl},
    {GDK_KEY_Alt_L, kKeyMenu},
    {GDK_KEY_Alt_R, kKeyMenu},
    {GDK_KEY_Pause, kKeyPause},
    {GDK_KEY_Caps_Lock, kKeyCapital},
    {GDK_KEY_Escape, kKeyEscape},
    {GDK_KEY_space, kKeySpace},
    {GDK_KEY_KP_Space, kKeySpace},
    {GDK_KEY_Page_Up, kKeyPrior},
    {GDK_KEY_KP_Page_Up, kKeyPrior},
    {GDK_KEY_Page_Down, kKeyNext},
    {GDK_KEY_KP_Page_Down, kKeyNext},
    {GDK_KEY_End, kKeyEnd},
    {GDK_KEY_KP_End, kKeyEnd},
    {GDK_KEY_Home, kKeyHome},
    {GDK_KEY_KP_Home, kKeyHome},
    {GDK_KEY_Left, kKeyLeft},
    {GDK_KEY_KP_Left, kKeyLeft},
    {GDK_KEY_Up, kKeyUp},
    {GDK_KEY_KP_Up, kKeyUp},
    {GDK_KEY_Right, kKeyRight},
    {GDK_KEY_KP_Right, kKeyRight},
    {GDK_KEY_Down, kKeyDown},
    {GDK_KEY_KP_Down, kKeyDown},
    {GDK_KEY_Print, 44},
    {GDK_KEY_Insert, kKeyInsert},
    {GDK_KEY_KP_Insert, kKeyInsert},
    {GDK_KEY_Delete, kKeyDelete},
    {GDK_KEY_KP_Delete, kKeyDelete},
    {GDK_KEY_Super_L, 91},
    {GDK_KEY_Super_R, 92},
    {GDK_KEY_Menu, 93},
    {GDK_KEY_KP_Multiply, kKeyMultiply},
    {GDK_KEY_KP_Add, kKeyAdd},
    {GDK_KEY_KP_Separator, 108},
    {GDK_KEY_KP_Subtract, kKeySubtract},
    {GDK_KEY_KP_Decimal, kKeyDecimal},
    {GDK_KEY_KP_Divide, kKeyDivide},
    {GDK_KEY_Num_Lock, kKeyNumLock},
    {GDK_KEY_Scroll_Lock, kKeyScroll},
    {GDK_KEY_semicolon, 186},
    {GDK_KEY_equal, 187},
    {GDK_KEY_comma, 188},
    {GDK_KEY_minus, 189},
    {GDK_KEY_period, 190},
    {GDK_KEY_slash, 191},
    {GDK_KEY_grave, 192},
    {GDK_KEY_bracketleft, 219},
    {GDK_KEY_backslash, 220},
    {GDK_KEY_bracketright, 221},
    {GDK_KEY_apostrophe, 222},
};

}  // namespace

uint16_t virtual_key_of(uint32_t keyval) {
  // Both letter cases give the capital's code, so Shift and Caps Lock don't change which key is
  // reported: 'c' and 'C' are both 65 + 2 = 67.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return uint16_t('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return uint16_t('A' + (keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return uint16_t('0' + (keyval - GDK_KEY_0));
  // Relies on the keypad codes running upwards without gaps, as GDK's symbols do: KP_2 is kKeyPad0
  // + 2.
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return uint16_t(kKeyPad0 + (keyval - GDK_KEY_KP_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return uint16_t(kKeyF1 + (keyval - GDK_KEY_F1));
  for (const KeyCode& k : kKeys)
    if (k.keyval == keyval) return k.key;
  // KeyOf takes 0 as the cue to look the key up again without Shift. '!' ends here first, then
  // comes back as '1' and gives 49 on a US layout.
  return 0;
}

ShiftState shift_of(uint32_t modifiers) {
  // Modifiers not tested below, such as Caps Lock and NumLock, are dropped.
  ShiftState s = 0;
  if (modifiers & GDK_SHIFT_MASK) s |= kShiftShift;
  if (modifiers & GDK_MOD1_MASK) s |= kShiftAlt;
  if (modifiers & GDK_CONTROL_MASK) s |= kShiftCtrl;
  if (modifiers & GDK_BUTTON1_MASK) s |= kShiftLeft;
  if (modifiers & GDK_BUTTON2_MASK) s |= kShiftMiddle;
  if (modifiers & GDK_BUTTON3_MASK) s |= kShiftRight;
  return s;
}

ShiftState key_shift_of(uint32_t modifiers, uint16_t key, bool press) {
  ShiftState s = shift_of(modifiers);
  // Stays 0 for keys other than these three, which leaves the state unchanged on press and release
  // alike.
  ShiftState own = 0;
  if (key == kKeyShift) own = kShiftShift;
  if (key == kKeyControl) own = kShiftCtrl;
  if (key == kKeyMenu) own = kShiftAlt;
  return press ? s | own : s & ~own;
}

// On false, button is left unwritten, so the caller must check the result before reading it.
bool mouse_button_of(uint32_t gdk_button, MouseButton& button) {
  switch (gdk_button) {
    case 1:
      button = kMouseLeft;
      return true;
    case 2:
      button = kMouseMiddle;
      return true;
    case 3:
      button = kMouseRight;
      return true;
    default:
      return false;
  }
}

// GDK's mask predates the event here too. With left held, pressing right arrives with left alone
// and gives left and right; releasing right arrives with both and gives left.
ShiftState button_shift_of(uint32_t modifiers, MouseButton button, bool press) {
  ShiftState s = shift_of(modifiers);
  return press ? s | button_shift(button) : s & ~button_shift(button);
}

}  // namespace platform
