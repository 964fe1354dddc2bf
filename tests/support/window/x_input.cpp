/*
 * Sends pointer, button and key input as XTEST requests, and finds open menus by scanning the root
 * window's children. Each input function ends in XSync, so the X server has handled the events on
 * return. The program under test may still be reacting to them, which is why WaitMenus polls
 * OpenMenus.
 */
#include "tests/support/window/x_input.h"

#include <vector>

// Last: Xlib defines macros that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace window_test {

void MovePointer(Display* x, XWindowId w, int wx, int wy) {
  Geometry g = WindowGeometry(x, w);
  // For a window at (100, 50), wx 10 and wy 20 put the pointer at (110, 70) on the screen.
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
  for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(x, *c, False, 0);
  XSync(x, False);
}

std::vector<Geometry> OpenMenus(Display* x) {
  std::vector<Geometry> menus;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return menus;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x, children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
        a.width > 1 && a.height > 1)
      menus.push_back({a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return menus;
}

// Only an exact match ends the wait early, so n = 0 waits for the menus to close.
std::vector<Geometry> WaitMenus(Display* x, size_t n) {
  std::vector<Geometry> menus;
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    menus = OpenMenus(x);
    if (menus.size() == n) break;
    SleepMs(50);
  }
  return menus;
}

}  // namespace window_test
