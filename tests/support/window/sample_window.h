#pragma once
// The sample game in a real window, for the window tests, the start-up benchmark and the
// soak: started on a fresh copy of the sample under a private X server, focused, with the
// menu bar's height known. Points are given in the picture's coordinates (800 x 600 under
// the menu bar); what the sample shows where comes from demo/generator/sample_look.h. Every
// wait is bounded and driven by what the window shows, never by a fixed sleep.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demo/generator/sample_look.h"
#include "tests/support/window/x_input.h"
#include "tests/support/window/x_session.h"

namespace window_test {

inline uint32_t red(uint32_t p) { return p >> 16 & 255; }
inline uint32_t green(uint32_t p) { return p >> 8 & 255; }
inline uint32_t blue(uint32_t p) { return p & 255; }
// Text ink: the sample's white letters.
inline bool light(uint32_t p) { return red(p) > 220 && green(p) > 220 && blue(p) > 220; }
inline bool same_colour(uint32_t p, const uint8_t rgb[3]) { return red(p) == rgb[0] && green(p) == rgb[1] && blue(p) == rgb[2]; }

// Line n (from 0) of the framed message window.
constexpr demo::Box window_line(int n) {
  return {demo::kWindowText.x, demo::kWindowText.y + n * demo::kWindowLinePitch, demo::kWindowText.w, demo::kWindowLinePitch};
}

class SampleWindow {
 public:
  // env is added to the game's environment.
  explicit SampleWindow(const std::map<std::string, std::string>& env = {});

  bool Ok() const { return ok_; }
  std::string Error();
  Display* X() { return run_.Server().X(); }
  XWindowId W() const { return w_; }
  GameRun& Run() { return run_; }
  int Bar() const { return bar_; }
  // After the first switch to full screen the window has no menu bar any more.
  void MenuBarRemoved() { bar_ = 0; }

  uint32_t At(const Screenshot& s, int x, int y) const { return s.At(x, bar_ + y); }
  template <class F>
  int Count(const Screenshot& s, const demo::Box& b, F pass) const {
    return s.Count(b.x, bar_ + b.y, b.x + b.w, bar_ + b.y + b.h, pass);
  }
  int Ink(const Screenshot& s, const demo::Box& b) const { return Count(s, b, light); }
  // The pixels of a box of the picture.
  std::vector<uint32_t> Pixels(const Screenshot& s, const demo::Box& b) const;
  // A capture of the whole picture once pass holds (or the last one after the bound).
  template <class F>
  Screenshot Wait(F pass, int ms = kWaitMs) {
    return WaitCapture(X(), w_, [&](const Screenshot& s) { return s.height == bar_ + 600 && pass(s); }, ms);
  }
  Screenshot Shot() {
    return Wait([](const Screenshot&) { return true; });
  }
  void Click(int x, int y, unsigned button = 1);
  void Click(const demo::Box& b, unsigned button = 1) { Click(b.CentreX(), b.CentreY(), button); }

  // What the sample shows.
  bool MoviePlays(const Screenshot& s) const;
  bool TitleShown(const Screenshot& s) const;
  bool ChoiceShown(const Screenshot& s) const;
  // The framed message window's body, beside its text.
  bool WindowShown(const Screenshot& s) const { return same_colour(At(s, 760, 560), demo::kWindowBody); }

  // Past the opening movie, which a right click ends, to the title's picture.
  bool SkipToTitle();
  // A capture once the ink in box has stopped growing: the text there is typed whole.
  Screenshot WaitTyped(const demo::Box& box);
  // Clicks at the neutral point, one every quarter second, until pass holds on a capture;
  // false when it did not within ms or when a question box came up first.
  template <class F>
  bool ClickUntil(F pass, int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 250) {
      Screenshot s = Shot();
      if (s.height == bar_ + 600 && pass(s)) return true;
      if (Question(0)) return false;
      Click(demo::kNeutralX, demo::kNeutralY);
      SleepMs(250);
    }
    return false;
  }
  // The program's question box over its window (the end question, the close question),
  // waiting up to ms; 0 when none.
  XWindowId Question(int ms = kWaitMs);
  // Answers the question box with Yes or No (its buttons' mnemonics), and gives the
  // keyboard back to the main window once it has gone.
  bool Answer(XWindowId box, bool yes);
  // From the title to the end question: START, clicks through the pages, the choice's
  // left or right button; the question box, 0 when it did not come.
  XWindowId PlayToTheEnd(bool left = true);
  // The same in auto mode, as the soak and the memory benchmark play it: START, the bar's
  // AUTO button once the framed window shows, then no click on the text, only the choice's
  // button; the end question within ms, or 0 with the step that failed in Error().
  XWindowId PlayInAutoMode(bool left, int ms = 120000);

 private:
  GameRun run_;
  XWindowId w_ = 0;
  int bar_ = 0;
  bool ok_ = false;
  std::string failed_;
};

}  // namespace window_test
