// Auto mode in the click and page waits of typed text: the frames it counts, a playing voice
// holding it, and the same count with or without a cursor sprite.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/sonaru_fake/sonaru_fake.h"

using scn_test::u8;
using scn_test::WindowFixture;

namespace {

// Frames after the one that typed the markup until the player leaves the wait; the voice
// plays during the first voice_frames of them. -1 when it is still waiting after 200 frames.
// At text speed 0 the typing step runs again at once, so the wait's first step is in the
// frame that typed it.
int frames_in_wait(WindowFixture& f, int32_t state, int voice_frames) {
  for (int n = 1; n <= 200; ++n) {
    sonaru_fake::SetResult("SN_IsVoicePlaying", n <= voice_frames ? 1 : 0);
    f.Frame();
    if (f.player.WaitState != state) return n;
  }
  return -1;
}

}  // namespace

TEST(ScnAuto, ClickAndPageWaitsCountTheirFrames) {
  struct Case {
    const char* name;
    const char8_t* text;
    int32_t state;
    bool auto_mode;
    int32_t auto_wait;
    int voice_frames;
    int frames;
  } cases[] = {
      // The click wait's count of 15 shrinks twice a step: it ends on its ninth step.
      {"click wait", u8"あ/cい", TScnPlay::kWaitClick, true, 0, 0, 8},
      // While the voice plays only the step's own count runs.
      {"click wait, a short voice", u8"あ/cい", TScnPlay::kWaitClick, true, 0, 10, 13},
      {"click wait, a long voice", u8"あ/cい", TScnPlay::kWaitClick, true, 0, 30, 31},
      {"click wait without auto mode", u8"あ/cい", TScnPlay::kWaitClick, false, 0, 0, -1},
      // Twice the auto wait, shrinking twice a step: the page turns on its eleventh step.
      {"page wait, auto wait 10", u8"あ/p", TScnPlay::kWaitPage, true, 10, 0, 10},
      {"page wait, a long voice", u8"あ/p", TScnPlay::kWaitPage, true, 10, 40, 41},
      {"page wait, auto wait -1 waits for the user", u8"あ/p", TScnPlay::kWaitPage, true, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"") + u8(c.text) + "\"\nwait 1000\n");
    BindSoundLibrary(f.player.Sound);
    f.player.SetTextSpeed(0);
    f.player.SetAutoTextSpeed(0);
    f.player.AutoWait = c.auto_wait;
    f.Start();  // a new game starts with auto mode off
    f.player.SetAutoMode(c.auto_mode);
    for (int n = 0; n < 5 && f.player.WaitState != c.state; ++n) f.Frame();
    ASSERT_EQ(f.player.WaitState, c.state);
    // No cursor sprite is loaded: the player's own first-step marker starts the count.
    EXPECT_EQ(frames_in_wait(f, c.state, c.voice_frames), c.frames);
  }
}
