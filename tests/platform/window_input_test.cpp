// The main window's input in the form's values: GDK's keys, buttons and modifiers mapped
// onto virtual keys and shift states, the wheel's two events, and the repeat of a held
// Ctrl key that X11 does not give.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gtk_input.h"
#include "platform/testing/fake_form_window.h"

namespace {

using namespace platform;

TEST(WindowInput, KeySymbols) {
  struct Case {
    uint32_t keyval;
    uint16_t key;
  } cases[] = {
      {GDK_KEY_Return, 13}, {GDK_KEY_KP_Enter, 13}, {GDK_KEY_space, 32}, {GDK_KEY_Control_L, 17},
      {GDK_KEY_Control_R, 17}, {GDK_KEY_Up, 38}, {GDK_KEY_Down, 40},
      // The keypad with NumLock on gives its digits, with NumLock off the keys printed
      // under them.
      {GDK_KEY_KP_0, 96}, {GDK_KEY_KP_2, 98}, {GDK_KEY_KP_8, 104}, {GDK_KEY_KP_Insert, 45},
      {GDK_KEY_KP_Down, 40}, {GDK_KEY_KP_Up, 38},
      // Letters are upper case whatever Shift says; function keys run on.
      {GDK_KEY_a, 'A'}, {GDK_KEY_Z, 'Z'}, {GDK_KEY_7, '7'}, {GDK_KEY_F1, 112}, {GDK_KEY_F10, 121},
      {GDK_KEY_Escape, 27}, {GDK_KEY_Alt_L, 18}, {GDK_KEY_Shift_R, 16},
      // Symbols without a key of the form.
      {GDK_KEY_exclam, 0}, {GDK_KEY_Hiragana, 0}, {GDK_KEY_VoidSymbol, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gdk_keyval_name(c.keyval) ? gdk_keyval_name(c.keyval) : "?");
    EXPECT_EQ(virtual_key_of(c.keyval), c.key);
  }
}

// GDK reports the state before the event; the form the state after it.
TEST(WindowInput, ShiftStates) {
  EXPECT_EQ(shift_of(GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK), kShiftShift | kShiftAlt | kShiftCtrl);
  EXPECT_EQ(shift_of(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK), kShiftLeft | kShiftMiddle | kShiftRight);
  EXPECT_EQ(shift_of(GDK_MOD2_MASK | GDK_LOCK_MASK | GDK_BUTTON4_MASK), 0u);  // NumLock, CapsLock, the wheel

  EXPECT_EQ(key_shift_of(0, kKeyControl, true), kShiftCtrl);
  EXPECT_EQ(key_shift_of(GDK_CONTROL_MASK, kKeyControl, false), 0u);
  EXPECT_EQ(key_shift_of(GDK_MOD1_MASK, kKeyReturn, true), kShiftAlt);
  EXPECT_EQ(key_shift_of(GDK_SHIFT_MASK, kKeyShift, false), 0u);

  struct Case {
    uint32_t gdk_button;
    bool known;
    MouseButton button;
    ShiftState pressed;  // with Shift held before the press
  } cases[] = {
      {1, true, kMouseLeft, kShiftShift | kShiftLeft},
      {2, true, kMouseMiddle, kShiftShift | kShiftMiddle},
      {3, true, kMouseRight, kShiftShift | kShiftRight},
      {8, false, kMouseLeft, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gdk_button);
    MouseButton b = kMouseLeft;
    ASSERT_EQ(mouse_button_of(c.gdk_button, b), c.known);
    if (!c.known) continue;
    EXPECT_EQ(b, c.button);
    EXPECT_EQ(button_shift_of(GDK_SHIFT_MASK, b, true), c.pressed);
    // Released while the left button stays down: only that one remains.
    EXPECT_EQ(button_shift_of(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK, b, false),
              (kShiftLeft | kShiftMiddle | kShiftRight) & ~button_shift(b));
  }
}

// A window whose key and wheel events are written down.
struct Recorded {
  FakeFormWindow window;
  std::vector<std::string> events;
  bool wheel_handles = false;

  Recorded() {
    window.Events.OnKeyDown = [this](uint16_t& key, ShiftState shift) {
      events.push_back("down " + std::to_string(key) + (shift & kShiftCtrl ? " ctrl" : ""));
    };
    window.Events.OnKeyUp = [this](uint16_t& key, ShiftState) { events.push_back("up " + std::to_string(key)); };
    window.Events.OnMouseWheel = [this](ShiftState, int32_t delta, int32_t, int32_t, bool& handled) {
      events.push_back("wheel " + std::to_string(delta));
      handled = wheel_handles;
    };
    window.Events.OnMouseWheelUp = [this](ShiftState, int32_t, int32_t, bool&) { events.push_back("wheel up"); };
    window.Events.OnMouseWheelDown = [this](ShiftState, int32_t, int32_t, bool&) { events.push_back("wheel down"); };
  }
  std::string Take() {
    std::string all;
    for (const std::string& e : events) all += (all.empty() ? "" : ", ") + e;
    events.clear();
    return all;
  }
};

// A held Ctrl repeats its key-down after the delay, then at the interval, until its release;
// another key, or the focus going elsewhere, ends the repeat.
TEST(WindowInput, CtrlRepeat) {
  Recorded r;
  FakeFormWindow& w = r.window;
  EXPECT_EQ(w.KeyRepeatDelay(), 500u);
  EXPECT_EQ(w.KeyRepeatInterval(), 33u);

  w.PressKey(kKeyControl, kShiftCtrl);
  EXPECT_EQ(r.Take(), "down 17 ctrl");
  EXPECT_EQ(w.repeat_timer_ms, 500u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w.ElapseRepeatTimer());
    EXPECT_EQ(w.repeat_timer_ms, 33u);
  }
  EXPECT_EQ(r.Take(), "down 17 ctrl, down 17 ctrl, down 17 ctrl");
  w.ReleaseKey(kKeyControl);
  EXPECT_EQ(r.Take(), "up 17");
  EXPECT_FALSE(w.ElapseRepeatTimer());

  // Another key: only the last key pressed repeats.
  w.PressKey(kKeyControl, kShiftCtrl);
  w.PressKey(kKeySpace, kShiftCtrl);
  EXPECT_FALSE(w.Repeating());
  EXPECT_FALSE(w.ElapseRepeatTimer());
  EXPECT_EQ(r.Take(), "down 17 ctrl, down 32 ctrl");

  // The focus goes: the release will come to someone else.
  w.PressKey(kKeyControl, kShiftCtrl);
  w.LoseFocus();
  EXPECT_FALSE(w.ElapseRepeatTimer());
  EXPECT_EQ(r.Take(), "down 17 ctrl");

  // A repeat that the window system sends itself restarts the interval; the other Control
  // key's press is the same key.
  w.SetKeyRepeatRate(660, 40);
  w.PressKey(kKeyControl, kShiftCtrl);
  EXPECT_EQ(w.repeat_timer_ms, 660u);
  w.PressKey(kKeyControl, kShiftCtrl);
  EXPECT_EQ(w.repeat_timer_ms, 40u);
  EXPECT_EQ(r.Take(), "down 17 ctrl, down 17 ctrl");
  w.ReleaseKey(kKeyControl);
  r.Take();
  // A rate that cannot be read gives the defaults.
  w.SetKeyRepeatRate(0, 0);
  EXPECT_EQ(w.KeyRepeatDelay(), 500u);
  EXPECT_EQ(w.KeyRepeatInterval(), 33u);

  // A handler that ends the repeat (a message box it opens) gets no further repeat.
  w.Events.OnKeyDown = [&](uint16_t&, ShiftState) {
    r.events.push_back("down");
    if (r.events.size() == 2) w.LoseFocus();
  };
  w.Events.OnDeactivate = nullptr;
  w.PressKey(kKeyControl, kShiftCtrl);
  EXPECT_TRUE(w.ElapseRepeatTimer());
  EXPECT_FALSE(w.ElapseRepeatTimer());
  EXPECT_EQ(r.Take(), "down, down");
}

// A wheel step goes to OnMouseWheel first; the up and down events follow only while it is
// not handled.
TEST(WindowInput, WheelEvents) {
  Recorded r;
  r.window.TurnWheel(120);
  r.window.TurnWheel(-120);
  EXPECT_EQ(r.Take(), "wheel 120, wheel up, wheel -120, wheel down");
  r.wheel_handles = true;
  r.window.TurnWheel(-120);
  EXPECT_EQ(r.Take(), "wheel -120");
}

}  // namespace
