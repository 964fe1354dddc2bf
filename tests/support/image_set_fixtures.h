#pragma once
// Small pictures and image sets of the message window and its extras, built with the
// data-file writers: the cursor sprite, the "NAMES" name plates, a face picture and the
// history's "VscrBar" scroll bar. Every picture is one flat colour, so that a test can tell
// them apart by one pixel.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/bal_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

namespace testing_support {

// A flat picture at its image position; 32-bit pictures are opaque.
inline std::vector<uint8_t> FlatPicture(int w, int h, int bits, int16_t x, int16_t y, uint8_t blue, uint8_t green,
                                        uint8_t red) {
  tools::BitmapWriter b(w, h, bits);
  b.Position(x, y);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      if (bits == 32) b.SetPixel(col, row, {blue, green, red, 255});
      else b.SetPixel(col, row, {blue, green, red});
    }
  return b.BuildBM();
}

// "cursor.bal": one 4 x 4 cell of red 200 (palette index 1), shown by both the click cursor
// "クリック" and the page cursor "ページ送り".
inline std::vector<uint8_t> CursorSprite() {
  std::vector<uint8_t> palette(1024, 0);
  palette[4 * 1 + 2] = 200;
  tools::BalWriter w;
  w.Bitmap(tools::BalBitmap::Indexed(4, 4, std::vector<uint8_t>(16, 1), palette));
  tools::BalFrame show;
  show.command = tools::kBalShowCell;
  show.wait = 5;
  w.Animation("クリック", {show}).Animation("ページ送り", {show});
  return w.Build();
}

// "NAMES": unit 0 the plate area, 120 x 30 at (20, 410); the empty plate "クリア" over the
// whole area; "花子" a short plate (60 x 30) and "太郎" a long one (120 x 30), both at the
// area's corner. Blue values tell them apart.
struct NamePlateGeometry {
  static constexpr int kX = 20, kY = 410, kWidth = 120, kHeight = 30, kShortWidth = 60;
  static constexpr uint8_t kAreaBlue = 1, kEmptyBlue = 10, kHanakoBlue = 90, kTaroBlue = 150;
};
inline std::vector<uint8_t> NamePlateSet() {
  using G = NamePlateGeometry;
  tools::MbfWriter set;
  set.Add("枠", FlatPicture(G::kWidth, G::kHeight, 32, G::kX, G::kY, G::kAreaBlue, 0, 0))
      .Add("クリア", FlatPicture(G::kWidth, G::kHeight, 32, G::kX, G::kY, G::kEmptyBlue, 0, 0))
      .Add("花子", FlatPicture(G::kShortWidth, G::kHeight, 32, G::kX, G::kY, G::kHanakoBlue, 0, 0))
      .Add("太郎", FlatPicture(G::kWidth, G::kHeight, 32, G::kX, G::kY, G::kTaroBlue, 0, 0));
  return set.Build();
}

// A face picture, 100 x 100 at (680, 340): above the right end of the message window.
struct FaceGeometry {
  static constexpr int kX = 680, kY = 340, kSize = 100;
};
inline std::vector<uint8_t> FacePicture(uint8_t blue) {
  return FlatPicture(FaceGeometry::kSize, FaceGeometry::kSize, 24, FaceGeometry::kX, FaceGeometry::kY, blue, 200, 0);
}

// "VscrBar": item 0 "DOWN" (760, 560) and item 1 "UP" (760, 16), 24 x 24 each, and item 2
// "KNOB", a vertical slider 24 x 16 whose track runs from y 48 to y 520.
struct ScrollBarGeometry {
  static constexpr int kX = 760, kDownY = 560, kUpY = 16, kButton = 24, kTrackTop = 48, kTrackBottom = 520,
                       kKnobHeight = 16;
};
inline std::vector<uint8_t> ScrollBarSet() {
  using G = ScrollBarGeometry;
  tools::MbfWriter set;
  set.Add("N_DOWN", FlatPicture(G::kButton, G::kButton, 32, G::kX, G::kDownY, 0, 0, 200))
      .Add("N_UP", FlatPicture(G::kButton, G::kButton, 32, G::kX, G::kUpY, 0, 0, 200))
      .Add("NV_KNOB", FlatPicture(G::kButton, G::kKnobHeight, 32, G::kX, G::kTrackTop, 0, 200, 200))
      .Add("SV_KNOB", FlatPicture(G::kButton, G::kKnobHeight, 32, G::kX, G::kTrackBottom, 0, 200, 200));
  return set.Build();
}

}  // namespace testing_support
