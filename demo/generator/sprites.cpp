/*
 * Draws small pictures on canvases and packs them into two sprite files and a movie, each returned
 * as bytes. The cursor drawings are cut down to a small palette, while the sparkle stars keep
 * their alpha. Frames refer to bitmaps by number, so the order of the Bitmap calls must agree with
 * the numbers in the animations. The movie plots palette indexes into a single buffer that gains
 * stars from frame to frame.
 */
#include "demo/generator/sprites.h"

#include <cmath>

#include "demo/generator/canvas.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/tx0_movie_writer.h"

namespace demo {

namespace {

using tools::bal_frame;
using tools::BalBitmap;
using tools::BalWriter;

// A palette of transparent, light, dark and mid entries.
std::vector<uint8_t> cursor_palette() {
  std::vector<uint8_t> p(1024, 0);
  auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    // Entries are four bytes, blue first: set(1, 255, 236, 140) writes 140, 236, 255 to bytes 4 to
    // 6 and leaves byte 7 at zero.
    p[size_t(4 * i)] = b, p[size_t(4 * i + 1)] = g, p[size_t(4 * i + 2)] = r;
  };
  set(1, 255, 236, 140);
  set(2, 110, 80, 30);
  set(3, 200, 170, 90);
  return p;
}

// A drawing turned into palette indexes: clear where it is mostly transparent, otherwise
// the entry nearest by brightness.
BalBitmap indexed(const Canvas& c) {
  std::vector<uint8_t> idx;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      const Rgba p = c.At(x, y);
      const int light = (p.r + p.g + p.b) / 3;
      // The palette's own colours average 210, 73 and 153, so they land on entries 1, 2 and 3 in
      // turn. A new drawing colour has to fall into the right band.
      idx.push_back(p.a < 128 ? 0 : light > 190 ? 1 : light > 120 ? 3 : 2);
    }
  return BalBitmap::Indexed(c.Width(), c.Height(), idx, cursor_palette());
}

Canvas triangle(double drop) {
  Canvas c(16, 16);
  c.Polygon({{1, 3 + drop}, {15, 3 + drop}, {8, 13 + drop}}, rgb(110, 80, 30));
  c.Polygon({{3, 4 + drop}, {13, 4 + drop}, {8, 11 + drop}}, rgb(255, 236, 140));
  return c;
}

Canvas page_mark(bool bright) {
  Canvas c(16, 16);
  c.RoundRect(1, 1, 14, 14, 3, rgb(110, 80, 30));
  c.RoundRect(3, 3, 10, 10, 2, bright ? rgb(255, 236, 140) : rgb(200, 170, 90));
  return c;
}

Canvas star(double size) {
  Canvas c(48, 48);
  c.Glow(24, 24, 10 + size, rgb(255, 250, 210), 0.8);
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up, switch between tip and notch: for size 22
    // the radii are 22 and 8.8, and the first point is (24, 2).
    const double a = i * M_PI / 5 - M_PI / 2, r = i % 2 ? size * 0.4 : size;
    points.push_back({24 + r * std::cos(a), 24 + r * std::sin(a)});
  }
  c.Polygon(points, rgb(255, 240, 150));
  return c;
}

}  // namespace

std::vector<uint8_t> cursor_sprites() {
  BalWriter w;
  w.Bitmap(indexed(triangle(0))).Bitmap(indexed(triangle(2))).Bitmap(indexed(page_mark(true))).Bitmap(indexed(page_mark(false)));
  w.Pattern("arrow", {tools::BalCell{0, 0, 0, 0}});
  w.Animation("クリック", {bal_frame(tools::kBalShowCell, 0, 10), bal_frame(tools::kBalShowCell, 1, 10), bal_frame(tools::kBalJump, 0, 0)});
  w.Animation("ページ送り", {bal_frame(tools::kBalShowCell, 2, 12), bal_frame(tools::kBalShowCell, 3, 12), bal_frame(tools::kBalJump, 0, 0)});
  return w.Build();
}

std::vector<uint8_t> sparkle_sprites() {
  BalWriter w;
  const double sizes[] = {6, 11, 16, 22};
  for (double s : sizes) {
    BalBitmap b = BalBitmap::Alpha(48, 48, star(s).Bgra());
    // Half of the 48-pixel cell back from the centre, which gives a corner at (136, 96).
    b.x = int16_t(kSparkleX - 24);
    b.y = int16_t(kSparkleY - 24);
    w.Bitmap(b);
  }
  w.Pattern("star", {tools::BalCell{3, 0, 0, 0}});
  std::vector<tools::BalFrame> frames;
  for (uint16_t cell : {0, 1, 2, 3, 3, 2, 1, 0}) frames.push_back(bal_frame(tools::kBalShowCell, cell, 3));
  // Takes the last star off the screen before the animation stops.
  frames.push_back(bal_frame(tools::kBalErase, 0, 1));
  frames.push_back(bal_frame(tools::kBalStop, 0, 0));
  w.Animation("twinkle", frames);
  return w.Build();
}

std::vector<uint8_t> star_movie() {
  tools::Tx0MovieWriter w(800, kStarsHeight);
  w.Colour(1, 255, 250, 220).Colour(2, 190, 200, 255).Colour(3, 120, 130, 200);
  // Not cleared between frames: after pass k it holds the 5 × (k + 1) stars placed so far, 40 at
  // the end.
  std::vector<uint8_t> frame(size_t(800) * kStarsHeight, tools::Tx0MovieWriter::kTransparent);
  auto plot = [&](int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < 800 && y < kStarsHeight) frame[size_t(y) * 800 + size_t(x)] = index;
  };
  Dice dice(41);
  for (int k = 0; k < 8; ++k) {
    for (int placed = 0; placed < 5;) {
      const int x = 20 + int(dice.Next() % 760), y = 10 + int(dice.Next() % (kStarsHeight - 20));
      // A rejected spot is not counted, so each pass still places five stars.
      if (std::hypot(x - kMoonX, y - kMoonY) < 90) continue;
      // A small cross with a dimmer halo.
      plot(x, y, 1);
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) plot(x + dx, y + dy, 2);
      for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) plot(x + dx, y + dy, 3);
      ++placed;
    }
    w.Frame(frame, 4);
  }
  // Played once, a movie shows all but its last frame.
  w.Frame(frame, 1);
  return w.Build();
}

}  // namespace demo
