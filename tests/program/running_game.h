#pragma once
// A started game in mode 6 for the tests of input and of the screens over the game: the
// test game's first line being typed into the window of "イベント", the bar shown. Input
// goes in as the window delivers it.
#include <cstdint>

#include "engine/presentation/image/dib_unit.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {

struct RunningGame {
  explicit RunningGame(const GameFiles& files = GameFiles()) : f(files), form(f.Show()), p(*form.Player) { Frames(3); }

  void Frames(int n) { f.Frames(n); }
  // The pointer moved there, pressed and released.
  void Click(int32_t x, int32_t y, platform::MouseButton button = platform::kMouseLeft) {
    f.window.Events.OnMouseMove(0, x, y);
    f.window.Events.OnMouseDown(button, platform::button_shift(button), x, y);
    f.window.Events.OnMouseUp(button, 0, x, y);
  }
  void ClickSysItem(int32_t i) { Click(kSysMenuX + 100, kSysMenuY + 25 + 38 * i); }
  void ClickBarButton(int32_t i) { Click(kBarX + kBarStep * i + kBarW / 2, kBarY + kBarH / 2); }
  void ClickDialog(bool yes) { Click((yes ? kDialogYesX : kDialogNoX) + 20, kDialogButtonY + 20); }

  // FNV-1a over the screen unit's pixels.
  uint64_t ScreenSum() const {
    const TDIBUnit& s = *form.Box->Screen;
    uint64_t h = 14695981039346656037ull;
    for (int32_t y = 0; y < s.Height; ++y) {
      const uint8_t* row = s.GetRow(y);
      for (int32_t i = 0; i < s.Width * s.BytesPerPixel; ++i) h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
  }

  ShellFixture f;
  TMainForm& form;
  TScnPlay& p;
};

}  // namespace shell_test
