#pragma once
// Menus loaded from image sets written by the set writer, on a small compositor screen,
// with every hook written to one log in the order they fire.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/menu/menu_man.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

namespace menu_test {

// A picture at (x, y) whose pixel (px, py) is (tag, px, py), with alpha given per pixel for
// 32-bit pictures (opaque by default).
inline std::vector<uint8_t> picture(int w, int h, int x, int y, uint8_t tag, int bits = 32,
                                    uint8_t (*alpha)(int px, int py) = nullptr) {
  tools::BitmapWriter b(w, h, bits);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      if (bits == 32) b.SetPixel(px, py, {tag, uint8_t(px), uint8_t(py), alpha ? alpha(px, py) : uint8_t(255)});
      else b.SetPixel(px, py, {tag, uint8_t(px), uint8_t(py)});
    }
  b.Position(int16_t(x), int16_t(y));
  return b.BuildBM();
}

// One set written to a file, from which menus (and reference sets) are loaded.
class SetFile {
 public:
  explicit SetFile(const tools::MbfWriter& w) {
    std::vector<uint8_t> bytes = w.Build();
    EXPECT_TRUE(platform::write_whole_file(path, bytes.data(), bytes.size()));
  }
  void LoadInto(TMenuMan& menu) const {
    int handle = platform::file_open_read(path);
    ASSERT_GE(handle, 0);
    menu.Load(path, handle);
    EXPECT_EQ(handle, -1);
  }
  // The same units, loaded apart from any menu.
  std::unique_ptr<TMBF> Reference() const {
    auto set = std::make_unique<TMBF>();
    int handle = platform::file_open_read(path);
    set->Load(path, handle);
    return set;
  }

  testing_support::TempDir dir;
  std::string path = dir.File("menu.mbf");
};

struct SmallScreen {
  explicit SmallScreen(int w = 64, int h = 48) {
    box.CreateScreen(w, h);
    box.Screen->ResetDirty();
  }
  TDIBBox box;
};

// Every hook of a menu, as "select 3", "sound 1", "draw" ..., and whether a Sender-hook was
// ever given a Sender or a menu-hook another menu.
struct HookLog {
  void Record(TMenuMan& menu) {
    auto index_hook = [this](const char* what) {
      return [this, what](void* sender, int32_t v) {
        if (sender) wrong_sender = true;
        lines.push_back(std::string(what) + " " + std::to_string(v));
      };
    };
    menu.OnSelect = index_hook("select");
    menu.OnFocus = index_hook("focus");
    menu.OnUnFocus = index_hook("unfocus");
    menu.OnChange = index_hook("change");
    menu.OnSound = index_hook("sound");
    TMenuMan* self = &menu;
    menu.OnDraw = [this, self](TMenuMan* m) {
      if (m != self) wrong_sender = true;
      lines.push_back("draw");
    };
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  std::vector<std::string> lines;
  bool wrong_sender = false;
};

using Lines = std::vector<std::string>;

// A menu loaded from a set, on a small screen, its hooks logged.
struct LoadedMenu {
  explicit LoadedMenu(const tools::MbfWriter& w, int width = 64, int height = 48) : file(w), screen(width, height) {
    file.LoadInto(menu);
    log.Record(menu);
  }
  SetFile file;
  SmallScreen screen;
  TMenuMan menu{&screen.box};
  HookLog log;
};

}  // namespace menu_test
