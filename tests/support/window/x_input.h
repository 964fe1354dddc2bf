#pragma once
// Window tests: pointer and key input through the XTEST extension, as a user's hand gives
// it, to whatever window is under the pointer or holds the focus.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "tests/support/window/x_session.h"

namespace window_test {

// The pointer to (x, y) of window w's own coordinates.
void MovePointer(Display* x, XWindowId w, int wx, int wy);
// Button 1, 2 or 3 pressed and released where the pointer is.
void ClickButton(Display* x, unsigned button);
// The keys pressed in order, then released in the reverse order (Alt held for Return).
void PressKeys(Display* x, std::initializer_list<unsigned long> keysyms);

// The menus on screen: the toolkit shows each open menu in a window of its own above the
// others (override-redirect), with the outer geometry given.
std::vector<Geometry> OpenMenus(Display* x);
// Waits until n menus are open, up to kWaitMs; the menus then open.
std::vector<Geometry> WaitMenus(Display* x, size_t n);

}  // namespace window_test
