/*
 * Fakes pointer motion, button clicks and key chords through the XTest extension, so that the
 * server treats them as input from real devices. Each function ends with XSync, so the server has
 * processed the requests when it returns.
 */
#include "tests/program/window/x_input.h"

#include <vector>

// Last: Xlib defines macros that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace window_test {

void MovePointer(Display* x, XWindowId w, int wx, int wy) {
  Geometry g = WindowGeometry(x, w);
  XTestFakeMotionEvent(x, DefaultScreen(x), g.x + wx, g.y + wy, 0);
  XSync(x, False);
}

void ClickButton(Display* x, unsigned button) {
  XTestFakeButtonEvent(x, button, True, 0);
  XTestFakeButtonEvent(x, button, False, 0);
  XSync(x, False);
}

void PressKeys(Display* x, std::initializer_list<unsigned long> keysyms) {
  std::vector<KeyCode> codes;
  for (unsigned long k : keysyms) codes.push_back(XKeysymToKeycode(x, KeySym(k)));
  for (KeyCode c : codes) XTestFakeKeyEvent(x, c, True, 0);
  // Released in reverse order, so a modifier listed first is held until the keys after it are up.
  for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(x, *c, False, 0);
  XSync(x, False);
}

}  // namespace window_test
