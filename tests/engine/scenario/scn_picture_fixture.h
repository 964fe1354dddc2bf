#pragma once
// A player on an 800 x 600 compositor with an image pack of a few pictures, for the tests of
// picture layers and transitions.
//
// The pack (one per test program, on disk, as the image pack is read through file handles):
//   BG\A, BG\B     full-screen 24-bit pictures; byte 2 of every pixel is 10 in A, 200 in B
//   EV\E01         a full-screen event picture (A's pixels)
//   CG\C           200 x 100, 32-bit and opaque, at image position (300, 200)
//   CG\POS         40 x 30, 24-bit, at image position (10, 20)
//   EF\RULE        full-screen 8-bit rule: value x * 256 / 800 at column x
//   EF\SMALL       an 8-bit rule of 400 x 300
//   EF\DEEP        a full-screen 24-bit picture used as a rule
//   BG\NNN...      names of 79 and 80 bytes (folder included), A's pixels
//   BG\JUNK        bytes that are no picture
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/presentation/compositor/dib_box.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bitmap_writer.h"

namespace scn_test {

constexpr int kScreenW = 800, kScreenH = 600;

inline void picture_a(int x, int y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 10; }
inline void picture_b(int x, int y, uint8_t* p) { p[0] = uint8_t(255 - x), p[1] = uint8_t(x + y), p[2] = 200; }
inline uint8_t rule_value(int x) { return uint8_t(x * 256 / kScreenW); }

inline std::string long_name(size_t total) { return "BG\\" + std::string(total - 3, 'N'); }

template <class Paint>
std::vector<uint8_t> picture(int w, int h, int bits, int16_t x, int16_t y, Paint paint) {
  tools::BitmapWriter bm(w, h, bits);
  bm.Position(x, y);
  const int bpp = bits / 8;
  for (int row = 0; row < h; ++row) {
    uint8_t* line = bm.Pixels().data() + size_t(h - 1 - row) * bm.Stride();
    for (int col = 0; col < w; ++col) {
      uint8_t px[4] = {0, 0, 0, 255};
      paint(col, row, px);
      std::memcpy(line + size_t(col) * bpp, px, size_t(bpp));
    }
  }
  return bm.BuildBM();
}

// The pack's path, written once per test program.
inline const std::string& image_pack_path() {
  static testing_support::TempDir dir;
  static const std::string path = [] {
    const auto a = picture(kScreenW, kScreenH, 24, 0, 0, picture_a);
    tools::ArcWriter arc;
    arc.Add("BG", "A", a);
    arc.Add("BG", "B", picture(kScreenW, kScreenH, 24, 0, 0, picture_b));
    arc.Add("BG", long_name(79).substr(3), a);
    arc.Add("BG", long_name(80).substr(3), a);
    arc.Add("EV", "E01", a);
    arc.Add("CG", "C", picture(200, 100, 32, 300, 200, [](int x, int y, uint8_t* p) {
              p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 77, p[3] = 255;
            }));
    arc.Add("CG", "POS", picture(40, 30, 24, 10, 20, [](int x, int y, uint8_t* p) {
              p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 33;
            }));
    arc.Add("EF", "RULE", picture(kScreenW, kScreenH, 8, 0, 0, [](int x, int, uint8_t* p) { p[0] = rule_value(x); }));
    arc.Add("EF", "SMALL", picture(400, 300, 8, 0, 0, [](int x, int, uint8_t* p) { p[0] = uint8_t(x); }));
    arc.Add("EF", "DEEP", a);
    arc.Add("BG", "JUNK", std::string("not a picture at all"));
    const std::string file = dir.File("pack.bmx");
    EXPECT_TRUE(arc.Write(file));
    return file;
  }();
  return path;
}

// The compositor outlives the player, which deletes its surfaces through it.
class PictureFixture {
 public:
  explicit PictureFixture(std::string_view source) : box_(make_box()), f(source) {
    f.player.AttachScreen(box_.get());
    f.player.ImageArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(f.player.ImageArchive->Open(image_pack_path()));
  }

  TScnPlay& player() { return f.player; }
  TDIBBox* box() { return box_.get(); }
  TDIBUnit* screen() { return box_->Screen; }

 private:
  static std::unique_ptr<TDIBBox> make_box() {
    auto b = std::make_unique<TDIBBox>();
    b->CreateScreen(kScreenW, kScreenH);
    b->SetUseMMX(true);
    return b;
  }
  std::unique_ptr<TDIBBox> box_;

 public:
  ScnFixture f;
};

// Same size, format and pixel bytes.
inline bool same_pixels(const TDIBUnit* a, const TDIBUnit* b) {
  return a && b && a->Width == b->Width && a->Height == b->Height && a->BytesPerPixel == b->BytesPerPixel &&
         a->Stride == b->Stride && std::memcmp(a->Pixels, b->Pixels, size_t(a->Stride) * size_t(a->Height)) == 0;
}

inline const uint8_t* pixel(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y); }

}  // namespace scn_test
