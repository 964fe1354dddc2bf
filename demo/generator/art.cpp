/*
 * Paints the sample game's artwork in code, from full-screen scenes down to menu buttons. The
 * public functions share no state: they create a canvas, draw on it and return it by value. Order
 * matters inside them, because later shapes cover earlier ones and the canvas gradients overwrite
 * pixels instead of blending. Two helpers scatter stars and houses from a seeded Dice, so a
 * scene's random detail depends on its seed and on the number of draws made before it.
 */
#include "demo/generator/art.h"

#include <cmath>

#include "demo/generator/sample_look.h"

namespace demo {

namespace {

constexpr Rgba from(const uint8_t c[3], uint8_t a = 255) { return Rgba{c[0], c[1], c[2], a}; }

// Scatters count discs between the top edge and max_y. Each star takes four draws in a fixed
// order, so an added or removed draw changes the stars after it. The modulo keeps alpha between
// 140 and 249, so no star is fully opaque.
void stars(Canvas& c, uint32_t seed, int count, int max_y) {
  Dice dice(seed);
  for (int i = 0; i < count; ++i) {
    const double x = dice.Unit() * c.Width(), y = dice.Unit() * max_y;
    const double r = 0.6 + dice.Unit() * 1.2;
    c.Disc(x, y, r, rgb(255, 250, 230, uint8_t(140 + dice.Next() % 110)));
  }
}

// A row of houses along the horizon, with lit or dark windows.
void houses(Canvas& c, int horizon, bool lit, uint32_t seed) {
  // lit selects daylight colours: pale walls and blue panes. Without it the walls are dark and the
  // panes are warm yellow or nearly black.
  Dice dice(seed);
  // Starting left of the canvas lets the edge cut through the first house. The last one may
  // likewise run past the right edge, where the canvas drops the excess pixels.
  int x = -20;
  while (x < c.Width()) {
    const int w = 70 + int(dice.Next() % 70), h = 80 + int(dice.Next() % 110);
    const Rgba wall = lit ? rgb(uint8_t(170 + dice.Next() % 60), uint8_t(150 + dice.Next() % 50), uint8_t(130 + dice.Next() % 40))
                          : rgb(uint8_t(30 + dice.Next() % 20), uint8_t(30 + dice.Next() % 20), uint8_t(50 + dice.Next() % 20));
    c.FillRect(x, horizon - h, w, h, wall);
    // A pitched roof, red on one house in three.
    const Rgba roof = dice.Next() % 3 == 0 ? rgb(190, 50, 40) : (lit ? rgb(90, 80, 90) : rgb(20, 20, 36));
    // The eaves overhang by 6 on both sides. With a gap of 8 between walls, neighbouring roofs
    // overlap by 4.
    c.Polygon({{x - 6.0, double(horizon - h)}, {x + w / 2.0, double(horizon - h - 34)}, {x + w + 6.0, double(horizon - h)}}, roof);
    // The loop bounds leave wall around the panes. A house 80 high gets rows at 64 and 34 above
    // the horizon; one 70 wide gets columns at 12 and 38 from its left wall.
    for (int wy = horizon - h + 16; wy < horizon - 30; wy += 30)
      for (int wx = x + 12; wx < x + w - 20; wx += 26) {
        // Daylight houses skip this draw, so the two modes use up the dice differently and the
        // same seed gives different streets. At night about two panes in three glow.
        const bool on = lit ? true : dice.Next() % 3 != 0;
        c.FillRect(wx, wy, 14, 16, lit ? rgb(120, 170, 210) : (on ? rgb(250, 210, 120) : rgb(20, 24, 40)));
      }
    x += w + 8;
  }
}

}  // namespace

Canvas title_picture() {
  Canvas c(kScreenW, kScreenH);
  c.VerticalGradient(0, 0, kScreenW, kScreenH, from(kTitleTop), rgb(240, 150, 110));
  stars(c, 7, 60, 200);
  // The glow is centred at the height where the far hills begin, and has to be painted before them
  // so that they hide its lower part.
  c.Glow(400, 470, 300, rgb(255, 225, 170), 0.9);
  c.Polygon({{0, 470}, {140, 400}, {300, 440}, {470, 380}, {640, 430}, {800, 390}, {800, 600}, {0, 600}}, rgb(70, 44, 92));
  c.Polygon({{0, 520}, {200, 480}, {420, 530}, {610, 490}, {800, 520}, {800, 600}, {0, 600}}, rgb(36, 22, 56));
  TextStyle name;
  name.height = 84;
  name.face = "ＭＳ 明朝";
  name.colour = rgb(255, 252, 240);
  name.outline = rgb(60, 30, 80);
  name.outline_width = 3;
  c.TextCentred(400, kTitleName.y + 4, "見本の町", name);
  TextStyle sub;
  sub.height = 22;
  sub.colour = rgb(250, 230, 210);
  sub.outline = rgb(60, 30, 80, 200);
  c.TextCentred(400, kTitleName.y + 100, "GKESO sample game", sub);
  return c;
}

// Sky and ground are two gradients that meet at the horizon. The houses stand with their bottom
// edge on that row.
Canvas street_picture() {
  Canvas c(kScreenW, kScreenH);
  const int horizon = 380;
  c.VerticalGradient(0, 0, kScreenW, horizon, rgb(90, 150, 230), rgb(205, 228, 250));
  c.Glow(130, 90, 160, rgb(255, 250, 220), 0.8);
  struct Cloud {
    double x, y, s;
  };
  for (const Cloud& cloud : {Cloud{210, 90, 1.0}, Cloud{520, 60, 1.3}, Cloud{690, 140, 0.8}}) {
    const double x = cloud.x, y = cloud.y, s = cloud.s;
    c.Ellipse(x, y, 70 * s, 22 * s, rgb(255, 255, 255, 210));
    c.Ellipse(x - 30 * s, y - 12 * s, 40 * s, 20 * s, rgb(255, 255, 255, 200));
    c.Ellipse(x + 28 * s, y - 8 * s, 36 * s, 18 * s, rgb(255, 255, 255, 200));
  }
  houses(c, horizon, true, 11);
  c.VerticalGradient(0, horizon, kScreenW, kScreenH - horizon, rgb(160, 150, 132), rgb(104, 96, 88));
  c.Polygon({{360, double(horizon)}, {440, double(horizon)}, {720, 600}, {80, 600}}, rgb(84, 84, 90));
  for (int i = 0; i < 5; ++i) {
    // Squaring t gives the road markings perspective: dashes lengthen and spread out towards the
    // viewer. The first runs from row 380 to about 381, the last from about 521 to 550. w0 and w1
    // are half widths, growing from 3 to nearly 12.
    const double t0 = i / 5.0, t1 = t0 + 0.08;
    auto y = [&](double t) { return horizon + (600 - horizon) * t * t; };
    const double w0 = 3 + 10 * t0, w1 = 3 + 10 * t1;
    c.Polygon({{400 - w0, y(t0)}, {400 + w0, y(t0)}, {400 + w1, y(t1)}, {400 - w1, y(t1)}}, rgb(235, 235, 225));
  }
  return c;
}

// The stars come first so that the moon and the houses cover those behind them.
Canvas night_picture() {
  Canvas c(kScreenW, kScreenH);
  c.VerticalGradient(0, 0, kScreenW, kScreenH, rgb(6, 8, 34), rgb(40, 48, 100));
  stars(c, 23, 160, 380);
  c.Glow(620, 120, 150, rgb(250, 240, 200), 0.5);
  c.Disc(620, 120, 46, rgb(250, 244, 214));
  c.Disc(604, 108, 8, rgb(226, 220, 190));
  c.Disc(636, 134, 6, rgb(226, 220, 190));
  houses(c, 430, false, 31);
  // This gradient replaces whatever is below row 430. The lamp post reaches down to row 450, so it
  // must be drawn afterwards.
  c.VerticalGradient(0, 430, kScreenW, 170, rgb(30, 30, 52), rgb(14, 14, 30));
  // A lamp on the square.
  c.FillRect(196, 300, 8, 150, rgb(20, 20, 30));
  c.Glow(200, 296, 90, rgb(255, 220, 150), 0.7);
  c.Disc(200, 296, 12, rgb(255, 236, 190));
  return c;
}

// Both variants share the same geometry and differ in colours, glow strength and the added stars,
// so one can replace the other without anything shifting.
Canvas event_picture(bool variant) {
  Canvas c(kScreenW, kScreenH);
  const Rgba top = variant ? rgb(70, 50, 130) : rgb(250, 160, 90);
  const Rgba bottom = variant ? rgb(200, 110, 130) : rgb(140, 60, 120);
  c.VerticalGradient(0, 0, kScreenW, kScreenH, top, bottom);
  if (variant) stars(c, 5, 50, 250);
  c.Glow(560, 360, 260, rgb(255, 210, 150), variant ? 0.5 : 0.9);
  c.Disc(560, 360, 70, variant ? rgb(250, 170, 140) : rgb(255, 230, 160));
  c.Polygon({{0, 420}, {260, 380}, {520, 440}, {800, 400}, {800, 600}, {0, 600}}, rgb(40, 24, 46));
  // Two figures on the hill, hand in hand.
  const Rgba shade = rgb(24, 14, 30);
  for (double x : {300.0, 370.0}) {
    c.Disc(x, 318, 18, shade);
    c.Polygon({{x - 16, 336}, {x + 16, 336}, {x + 24, 410}, {x - 24, 410}}, shade);
  }
  // The arm ends just inside both bodies. At row 356 their facing edges are near x 318 and 352,
  // while the line runs from 316 to 354, which leaves no gap.
  c.Line(316, 356, 354, 356, 6, shade);
  return c;
}

// Layers go from back to front: hair, face, fringe, features, neck, dress, arms, collar. The
// figure mirrors around x = 120, so a change on one side needs its counterpart at 240 - x.
Canvas standing_picture() {
  Canvas c(240, 430);
  const Rgba hair = rgb(90, 50, 40), skin = rgb(250, 214, 186), dress = rgb(236, 120, 160);
  c.Ellipse(120, 80, 70, 76, hair);
  c.Ellipse(120, 92, 52, 58, skin);
  c.Polygon({{68, 60}, {120, 30}, {172, 60}, {170, 80}, {70, 80}}, hair);
  c.Ellipse(100, 100, 6, 8, rgb(60, 40, 60));
  c.Ellipse(140, 100, 6, 8, rgb(60, 40, 60));
  c.Ellipse(120, 128, 10, 4, rgb(200, 90, 100));
  c.FillRect(108, 146, 24, 20, skin);
  c.Polygon({{70, 166}, {170, 166}, {214, 430}, {26, 430}}, dress);
  c.Polygon({{70, 170}, {40, 300}, {58, 304}, {88, 190}}, skin);
  c.Polygon({{170, 170}, {200, 300}, {182, 304}, {152, 190}}, skin);
  c.RoundRect(80, 166, 80, 24, 8, rgb(255, 250, 250));
  return c;
}

Canvas rule_picture() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      // The factor 4/3 gives the height the same weight as the width. On an 800 by 600 screen the
      // top right and bottom left corners both come to 127. Equal channels matter because an 8-bit
      // record keeps red alone.
      const uint8_t v = uint8_t((x + y * 4 / 3) * 255 / (kScreenW * 2 - 1));
      c.Set(x, y, rgb(v, v, v));
    }
  return c;
}

// The frame is inset by 3 and its radius is 3 smaller than the body's, which keeps the corners
// concentric.
Canvas window_picture() {
  Canvas c(kWindow.w, kWindow.h);
  c.RoundRect(0, 0, kWindow.w, kWindow.h, 14, from(kWindowBody));
  c.RoundRectFrame(3, 3, kWindow.w - 6, kWindow.h - 6, 11, 2, rgb(150, 170, 230));
  c.HorizontalGradient(40, 6, kWindow.w - 80, 1, rgb(120, 140, 220), rgb(60, 70, 130));
  return c;
}

Canvas face_picture() {
  Canvas c(kFace.w, kFace.h);
  const double cx = kFace.w / 2.0, cy = kFace.h / 2.0;
  // The second disc is 5 smaller, so the first remains visible as a rim.
  c.Disc(cx, cy, 79, rgb(120, 80, 140));
  c.Disc(cx, cy, 74, rgb(200, 222, 250));
  c.Ellipse(cx, cy - 6, 58, 62, rgb(90, 50, 40));
  c.Ellipse(cx, cy + 6, 44, 48, from(kFaceMina));
  c.Polygon({{cx - 48, cy - 26}, {cx, cy - 56}, {cx + 48, cy - 26}, {cx + 46, cy - 12}, {cx - 46, cy - 12}}, rgb(90, 50, 40));
  c.Ellipse(cx - 17, cy - 2, 5, 7, rgb(60, 40, 60));
  c.Ellipse(cx + 17, cy - 2, 5, 7, rgb(60, 40, 60));
  c.Ellipse(cx, cy + 26, 9, 4, rgb(200, 90, 100));
  return c;
}

// The text size is fixed and the name is not measured against the plate. A name that is too wide
// loses both ends at the canvas edges.
Canvas plate_picture(const std::string& name, const uint8_t colour[3]) {
  Canvas c(kPlate.w, kPlate.h);
  c.RoundRect(0, 0, kPlate.w, kPlate.h, 8, from(colour));
  c.RoundRectFrame(1, 1, kPlate.w - 2, kPlate.h - 2, 7, 2, rgb(255, 255, 255, 200));
  TextStyle s;
  s.height = 24;
  s.outline = rgb(40, 30, 60);
  c.TextCentred(kPlate.w / 2, 8, name, s);
  return c;
}

// Size and label position do not depend on the look, so the looks of one button can be swapped in
// place. A look other than the first three takes the disabled fill.
Canvas button_picture(int w, int h, const std::string& label, ButtonLook look, const ButtonTheme& theme) {
  Canvas c(w, h);
  const Rgba fill = look == ButtonLook::kNormal    ? theme.normal
                    : look == ButtonLook::kFocused ? theme.focused
                    : look == ButtonLook::kChecked ? theme.checked
                                                   : theme.disabled;
  c.RoundRect(0, 0, w, h, theme.radius, fill);
  c.RoundRectFrame(0, 0, w, h, theme.radius, look == ButtonLook::kFocused ? 2 : 1,
                   look == ButtonLook::kDisabled ? rgb(120, 120, 130) : theme.edge);
  TextStyle s;
  s.height = theme.text_height;
  s.colour = look == ButtonLook::kDisabled ? rgb(150, 150, 160) : rgb(255, 255, 255);
  // Alpha 0 makes the text routine skip the outline altogether for a disabled button.
  s.outline = rgb(0, 0, 0, look == ButtonLook::kDisabled ? 0 : 150);
  s.outline_width = 1;
  // Centres by nominal text height, then lifts by one pixel: height 18 on a button 36 high starts
  // at row 8.
  c.TextCentred(w / 2, (h - s.height) / 2 - 1, label, s);
  return c;
}

// An empty heading leaves a plain framed panel.
Canvas panel_picture(int w, int h, const std::string& heading, Rgba body) {
  Canvas c(w, h);
  c.RoundRect(0, 0, w, h, 12, body);
  c.RoundRectFrame(2, 2, w - 4, h - 4, 10, 2, rgb(170, 190, 250));
  if (!heading.empty()) {
    TextStyle s;
    s.height = 24;
    s.outline = rgb(20, 20, 60, 200);
    c.TextCentred(w / 2, 16, heading, s);
  }
  return c;
}

}  // namespace demo
