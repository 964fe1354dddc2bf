/*
 * Starts the sample game, finds its window and drives it with synthetic clicks and keys, judging
 * progress by the pixels of captures. Picture coordinates become window coordinates by adding
 * bar_, which the constructor measures, so check Ok() before using the rest. The play functions
 * chain these steps from the title to the end question and give 0 when the question is not found.
 */
#include "tests/support/window/sample_window.h"

// Last: Xlib's macros would otherwise reach the headers above.
#include <X11/keysym.h>

namespace window_test {

// Any early return leaves ok_ false. The environment is filled in before Start() so that the game
// is launched with it.
SampleWindow::SampleWindow(const std::map<std::string, std::string>& env) {
  if (!run_.Server().Ok() || !run_.CopySample()) return;
  for (const auto& [k, v] : env) run_.Env()[k] = v;
  run_.Start();
  w_ = run_.MainWindow();
  if (!w_) return;
  Geometry g = WaitGeometry(X(), w_, [](const Geometry& g) { return g.width == 800 && g.height > 600; });
  // The picture is 600 high, so whatever exceeds that is the menu bar: a height of 620 gives 20.
  bar_ = g.height - 600;
  ok_ = g.width == 800 && bar_ > 0;
  Focus(X(), w_);
}

std::string SampleWindow::Error() {
  std::string e = failed_;
  // Before the game was started (no X server, no copy of the sample) there is no stderr.
  const std::string err = run_.Started() ? "the game's stderr: " + run_.Game().Stderr() : "the game did not start";
  for (const std::string& part : {run_.Server().Error(), err})
    if (!part.empty()) e += (e.empty() ? "" : "; ") + part;
  return e;
}

std::vector<uint32_t> SampleWindow::Pixels(const Screenshot& s, const demo::Box& b) const {
  std::vector<uint32_t> out;
  // A capture too short for the box gives an empty list instead of reading past its end.
  if (s.height < bar_ + b.y + b.h) return out;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) out.push_back(At(s, x, y));
  return out;
}

void SampleWindow::Click(int x, int y, unsigned button) {
  MovePointer(X(), w_, x, bar_ + y);
  ClickButton(X(), button);
}

// The evening sky of the opening movie: blue above, orange below.
bool SampleWindow::MoviePlays(const Screenshot& s) const {
  uint32_t top = At(s, 400, 5), bottom = At(s, 20, 590);
  return blue(top) > red(top) + 30 && red(bottom) > blue(bottom) + 60;
}

bool SampleWindow::TitleShown(const Screenshot& s) const { return same_colour(At(s, 400, 1), demo::kTitleTop); }

// Both buttons of the town's choice: nearly white panels over the sky and the roofs.
bool SampleWindow::ChoiceShown(const Screenshot& s) const {
  auto white = [](uint32_t p) { return red(p) > 200 && green(p) > 200 && blue(p) > 200; };
  // A strip 6 rows high, inset 20 at both sides: a box 200 wide gives 160 x 6 = 960 pixels, of
  // which more than 864 must be white.
  auto inside = [](const demo::Box& b) { return demo::Box{b.x + 20, b.y + 8, b.w - 40, 6}; };
  const demo::Box left = inside(demo::kChoiceLeft), right = inside(demo::kChoiceRight);
  return Count(s, left, white) > left.w * left.h * 9 / 10 && Count(s, right, white) > right.w * right.h * 9 / 10;
}

bool SampleWindow::SkipToTitle() {
  Screenshot s = Wait([&](const Screenshot& s) { return MoviePlays(s) || TitleShown(s); });
  // Button 3 is the right button. No click is sent if the title is already up.
  if (MoviePlays(s)) Click(400, 300, 3);
  return TitleShown(Wait([&](const Screenshot& s) { return TitleShown(s); }));
}

Screenshot SampleWindow::WaitTyped(const demo::Box& box) {
  int ink = -1;
  Screenshot s;
  // Ends when two captures in a row, at least 300 ms apart, have the same nonzero ink: counts of
  // 120, 310, 310 stop at the third. Starting from -1 keeps the first capture from matching.
  // `waited` adds up the sleeps alone, not the time spent inside Wait.
  for (int waited = 0; waited < kWaitMs; waited += 300) {
    s = Wait([&](const Screenshot& shot) { return Ink(shot, box) > 0; });
    int now = Ink(s, box);
    if (now > 0 && now == ink) break;
    ink = now;
    SleepMs(300);
  }
  return s;
}

XWindowId SampleWindow::Question(int ms) { return FindOtherWindow(X(), GameCaption(), w_, ms); }

bool SampleWindow::Answer(XWindowId box, bool yes) {
  Focus(X(), box);
  PressKeys(X(), {XK_Alt_L, static_cast<unsigned long>(yes ? XK_y : XK_n)});
  for (int waited = 0; waited < kWaitMs && WindowExists(X(), box); waited += 50) SleepMs(50);
  if (WindowExists(X(), box)) return false;
  // The answer may have ended the game, in which case there is no main window to focus.
  if (run_.Game().Running()) Focus(X(), w_);
  return true;
}

XWindowId SampleWindow::PlayToTheEnd(bool left) {
  if (!TitleShown(Wait([&](const Screenshot& s) { return TitleShown(s); }))) return 0;
  Click(demo::kTitleStart);
  if (!ClickUntil([&](const Screenshot& s) { return ChoiceShown(s); })) return 0;
  Click(left ? demo::kChoiceLeft : demo::kChoiceRight);
  // The condition never holds, so this clicks through the remaining pages until a question box
  // appears or the time runs out; Question(0) then tells which.
  ClickUntil([](const Screenshot&) { return false; });
  return Question(0);
}

XWindowId SampleWindow::PlayInAutoMode(bool left, int ms) {
  auto fail = [&](const char* step) {
    failed_ = step;
    return XWindowId(0);
  };
  // Drops the step noted by an earlier run, which Error() would otherwise still report.
  failed_.clear();
  if (!TitleShown(Wait([&](const Screenshot& s) { return TitleShown(s); }))) return fail("no title");
  Click(demo::kTitleStart);
  if (!WindowShown(Wait([&](const Screenshot& s) { return WindowShown(s); }))) return fail("no message window after START");
  Click(demo::bar_button(demo::kBarAuto));
  if (!ChoiceShown(Wait([&](const Screenshot& s) { return ChoiceShown(s); }, ms))) return fail("auto mode did not reach the choice");
  // A click that a frame step swallowed leaves the buttons up: once more, a few times.
  bool chosen = false;
  for (int tries = 0; tries < 3 && !chosen; ++tries) {
    Click(left ? demo::kChoiceLeft : demo::kChoiceRight);
    // Wait also returns its last capture when time runs out, so the condition is tested again on
    // the result.
    chosen = !ChoiceShown(Wait([&](const Screenshot& s) { return !ChoiceShown(s); }, 3000));
  }
  if (!chosen) return fail("the choice's button did not take the click");
  XWindowId question = Question(ms);
  return question ? question : fail("auto mode did not reach the end question");
}

}  // namespace window_test
