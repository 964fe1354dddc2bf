/*
 * A small software rasteriser over an array of RGBA pixels with straight, not premultiplied,
 * alpha. Shapes pass an inside test to Shape, which turns sample hits into coverage and hands it
 * to Blend; gradients bypass this and overwrite through Set. Text collects glyph coverage from the
 * platform's fonts into a mask before blending it. The finished pixels leave as raw bytes, bitmap
 * records or JPEG. Set and Blend ignore positions outside the canvas, and much of the drawing code
 * relies on that for clipping.
 */
#include "demo/generator/canvas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/cp932.h"
#include "platform/glyphs.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/jpeg_writer.h"

namespace demo {

namespace {

// Rounds to nearest before limiting, so 254.6 gives 255 and a slightly negative result gives 0
// instead of wrapping.
uint8_t clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// One realised font per face and size for the whole run.
platform::FontHandle font_for(const TextStyle& style) {
  // Colour and outline are left out of the key because they do not change the glyph shapes. The
  // map has no lock, so text has to be measured and drawn from one thread.
  static std::map<std::pair<std::string, int>, platform::FontHandle> fonts;
  auto key = std::make_pair(std::string(style.face), style.height);
  auto it = fonts.find(key);
  // By GDI convention a negative height asks for the character height rather than the cell height,
  // so the line can be taller than style.height.
  if (it == fonts.end()) it = fonts.emplace(key, platform::glyph_service().CreateFont(style.face, -style.height)).first;
  return it->second;
}

// The character codes of CP932 text: a lead byte with its trail byte, or a single byte.
std::vector<uint32_t> codes_of(const std::string& text) {
  // The bytes 82 A0 become the single code 0x82A0. A lead byte at the very end has no partner and
  // is kept as a single code, which avoids reading past the text. Text in another encoding would
  // be split wrongly.
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (platform::is_lead_byte(c) && i + 1 < text.size()) {
      codes.push_back(uint32_t(c) << 8 | uint8_t(text[i + 1]));
      ++i;
    } else {
      codes.push_back(c);
    }
  }
  return codes;
}

// Empty levels mean there is nothing to paint, but the metrics may still carry an advance, as for
// a space.
struct Glyph {
  GLYPHMETRICS gm{};
  std::vector<uint8_t> levels;  // 0..64, rows top-down, gray8 stride
};

Glyph glyph_of(const platform::FontHandle& font, uint32_t code) {
  Glyph g;
  // The first call, without a buffer, asks for the size; the second fills the buffer. If the first
  // fails, the metrics are zeroed and the character takes no room. If only the second fails, the
  // advance survives and a gap is left.
  uint32_t size = font->GlyphOutline(code, GGO_GRAY8_BITMAP, g.gm, 0, nullptr, platform::kIdentityMatrix);
  if (size == GDI_ERROR) {
    g.gm = GLYPHMETRICS{};
    return g;
  }
  if (size > 0) {
    g.levels.resize(size);
    if (font->GlyphOutline(code, GGO_GRAY8_BITMAP, g.gm, size, g.levels.data(), platform::kIdentityMatrix) == GDI_ERROR)
      g.levels.clear();
  }
  return g;
}

}  // namespace

// Alpha is interpolated along with the colours. Limiting t means the result never goes beyond
// either end: 200 to 100 at 0.25 gives 175.
Rgba mix(Rgba a, Rgba b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return Rgba{clamp8(a.r + (b.r - a.r) * t), clamp8(a.g + (b.g - a.g) * t), clamp8(a.b + (b.b - a.b) * t),
              clamp8(a.a + (b.a - a.a) * t)};
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

// Replaces the pixel, alpha included, even when c is translucent.
void Canvas::Set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[size_t(y) * size_t(width_) + size_t(x)] = c;
}

// Source-over blending. Coverage scales the source alpha, and dividing by the resulting alpha
// brings the colour back to straight form. Opaque white at coverage 0.5 over opaque black gives
// 128 with alpha 255; over a fully transparent pixel it stays white with alpha 128.
void Canvas::Blend(int x, int y, Rgba c, double coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  Rgba& d = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  const double sa = std::min(coverage, 1.0) * c.a / 255.0;
  const double da = d.a / 255.0;
  const double oa = sa + da * (1 - sa);
  // Both source and target are fully transparent here, and the division below would be by zero.
  if (oa <= 0) return;
  auto channel = [&](uint8_t s, uint8_t dd) { return clamp8((s * sa + dd * da * (1 - sa)) / oa); };
  d = Rgba{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), clamp8(oa * 255)};
}

void Canvas::Fill(Rgba c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Canvas::FillRect(int x, int y, int w, int h, Rgba c) {
  for (int yy = std::max(y, 0); yy < std::min(y + h, height_); ++yy)
    for (int xx = std::max(x, 0); xx < std::min(x + w, width_); ++xx) Blend(xx, yy, c);
}

// Dividing by h - 1 makes the last row exactly the bottom colour: three rows use 0, 0.5 and 1. A
// single row takes the top colour.
void Canvas::VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
  for (int yy = 0; yy < h; ++yy) {
    const Rgba c = mix(top, bottom, h > 1 ? double(yy) / (h - 1) : 0);
    for (int xx = 0; xx < w; ++xx) Set(x + xx, y + yy, c);
  }
}

void Canvas::HorizontalGradient(int x, int y, int w, int h, Rgba left, Rgba right) {
  for (int xx = 0; xx < w; ++xx) {
    const Rgba c = mix(left, right, w > 1 ? double(xx) / (w - 1) : 0);
    for (int yy = 0; yy < h; ++yy) Set(x + xx, y + yy, c);
  }
}

// Strength falls with the square of the remaining distance, so halfway out a strength of 0.9 has
// dropped to 0.225. The square is not clipped to the canvas; Blend discards what lies outside.
void Canvas::Glow(double cx, double cy, double radius, Rgba c, double strength) {
  const int x0 = int(std::floor(cx - radius)), x1 = int(std::ceil(cx + radius));
  const int y0 = int(std::floor(cy - radius)), y1 = int(std::ceil(cy + radius));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (d < 1) Blend(x, y, c, strength * (1 - d) * (1 - d));
    }
}

template <class Inside>
void Canvas::Shape(double x0, double y0, double x1, double y1, Rgba c, Inside inside) {
  // The box passed in must enclose the shape, since nothing beyond it is sampled.
  const int px0 = std::max(0, int(std::floor(x0))), px1 = std::min(width_ - 1, int(std::ceil(x1)));
  const int py0 = std::max(0, int(std::floor(y0))), py1 = std::min(height_ - 1, int(std::ceil(y1)));
  for (int y = py0; y <= py1; ++y)
    for (int x = px0; x <= px1; ++x) {
      // Sixteen samples per pixel, at offsets 0.125, 0.375, 0.625 and 0.875 on both axes, smooth
      // the edges: 8 hits give half coverage. Blending once per pixel keeps a translucent colour
      // even across the shape.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
      if (hits) Blend(x, y, c, hits / 16.0);
    }
}

void Canvas::Disc(double cx, double cy, double r, Rgba c) { Ellipse(cx, cy, r, r, c); }

void Canvas::Ellipse(double cx, double cy, double rx, double ry, Rgba c) {
  Shape(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
  });
}

// r is the outer edge and the width grows inwards.
void Canvas::Ring(double cx, double cy, double r, double width, Rgba c) {
  Shape(cx - r, cy - r, cx + r, cy + r, c, [&](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d <= r && d >= r - width;
  });
}

namespace {
// Inside a rectangle whose corners are quarter circles of the radius.
bool in_round_rect(double x, double y, double rx, double ry, double w, double h, double radius) {
  if (x < rx || y < ry || x > rx + w || y > ry + h) return false;
  // Measures the distance to the nearest point of the rectangle shrunk by the radius; along
  // straight sides one component is zero. With radius 10 at the origin, (2, 3) gives 64 + 49 =
  // 113, over 100, and is outside. The radius must not exceed half of either side, or the clamp
  // limits cross.
  const double dx = x - std::clamp(x, rx + radius, rx + w - radius);
  const double dy = y - std::clamp(y, ry + radius, ry + h - radius);
  return dx * dx + dy * dy <= radius * radius;
}
}  // namespace

void Canvas::RoundRect(double x, double y, double w, double h, double radius, Rgba c) {
  Shape(x, y, x + w, y + h, c, [&](double px, double py) { return in_round_rect(px, py, x, y, w, h, radius); });
}

// Keeps what is inside the outer shape but outside one inset by width. Reducing the inner radius
// by the same amount keeps the band even around the corners.
void Canvas::RoundRectFrame(double x, double y, double w, double h, double radius, double width, Rgba c) {
  Shape(x, y, x + w, y + h, c, [&](double px, double py) {
    return in_round_rect(px, py, x, y, w, h, radius) &&
           !in_round_rect(px, py, x + width, y + width, w - 2 * width, h - 2 * width, std::max(0.0, radius - width));
  });
}

void Canvas::Polygon(const std::vector<Point>& points, Rgba c) {
  if (points.size() < 3) return;
  double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  Shape(x0, y0, x1, y1, c, [&](double x, double y) {
    bool in = false;
    // Even-odd test: each edge crossed to the right of the sample flips the result. j starts at
    // the last point, so the outline closes by itself. Horizontal edges fail the first condition,
    // which also prevents a division by zero. Areas that the outline covers twice stay empty.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Point& a = points[i];
      const Point& b = points[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  });
}

// Builds a rectangle by moving both ends half the width sideways, with no caps beyond them. A
// horizontal line at row 356 with width 6 covers 353 to 359. Zero length has no direction and
// draws nothing.
void Canvas::Line(double x0, double y0, double x1, double y1, double width, Rgba c) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  if (len <= 0) return;
  const double nx = -(y1 - y0) / len * width / 2, ny = (x1 - x0) / len * width / 2;
  Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
}

void Canvas::Paste(const Canvas& other, int x, int y) {
  for (int yy = 0; yy < other.height_; ++yy)
    for (int xx = 0; xx < other.width_; ++xx) Blend(x + xx, y + yy, other.At(xx, yy));
}

int Canvas::Text(int x, int y, const std::string& text, const TextStyle& style) {
  const platform::FontHandle font = font_for(style);
  const TEXTMETRICA tm = font->TextMetrics();
  const int margin = style.outline.a ? style.outline_width : 0;
  // The text's coverage first, so that the outline is one dilation of the whole line.
  const int width = TextWidth(text, style) + 2 * margin + style.height;
  const int height = tm.tmHeight + 2 * margin + 2;
  std::vector<double> mask(size_t(width) * size_t(height), 0);
  int pen = margin;
  for (uint32_t code : codes_of(text)) {
    const Glyph g = glyph_of(font, code);
    const int pitch = int(platform::gray8_stride(g.gm.gmBlackBoxX));
    const int left = pen + g.gm.gmptGlyphOrigin.x;
    // The glyph origin is measured upwards from the baseline. With ascent 20, origin 15 and margin
    // 1, the glyph's top row is 6.
    const int top = margin + tm.tmAscent - g.gm.gmptGlyphOrigin.y;
    for (int gy = 0; gy < int(g.gm.gmBlackBoxY) && !g.levels.empty(); ++gy)
      for (int gx = 0; gx < int(g.gm.gmBlackBoxX); ++gx) {
        const int mx = left + gx, my = top + gy;
        if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
        double& m = mask[size_t(my) * size_t(width) + size_t(mx)];
        // Overlapping glyphs add up, limited to full coverage.
        m = std::min(1.0, m + g.levels[size_t(gy) * size_t(pitch) + size_t(gx)] / 64.0);
      }
    pen += g.gm.gmCellIncX;
  }
  const int ox = x - margin, oy = y - margin;
  if (margin) {
    for (int my = 0; my < height; ++my)
      for (int mx = 0; mx < width; ++mx) {
        double cover = 0;
        for (int dy = -margin; dy <= margin; ++dy)
          for (int dx = -margin; dx <= margin; ++dx) {
            const int sx = mx + dx, sy = my + dy;
            // The offsets form a disc, which rounds the outline's corners. With margin 3, (2, 2)
            // counts because 8 is within 9, but (3, 1) does not.
            if (dx * dx + dy * dy > margin * margin || sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            cover = std::max(cover, mask[size_t(sy) * size_t(width) + size_t(sx)]);
          }
        Blend(ox + mx, oy + my, style.outline, cover);
      }
  }
  // The letters go on after the outline, which also fills the area beneath them.
  for (int my = 0; my < height; ++my)
    for (int mx = 0; mx < width; ++mx) Blend(ox + mx, oy + my, style.colour, mask[size_t(my) * size_t(width) + size_t(mx)]);
  // The result is the advance without the outline, equal to TextWidth, so a caller can continue
  // the line at x plus this value.
  return pen - margin;
}

int Canvas::TextWidth(const std::string& text, const TextStyle& style) const {
  const platform::FontHandle font = font_for(style);
  int width = 0;
  // Fetches each glyph's bitmap just to read its advance. Centred text therefore fetches every
  // glyph three times.
  for (uint32_t code : codes_of(text)) width += glyph_of(font, code).gm.gmCellIncX;
  return width;
}

void Canvas::TextCentred(int cx, int y, const std::string& text, const TextStyle& style) {
  Text(cx - TextWidth(text, style) / 2, y, text, style);
}

// Alpha is dropped without blending over a background, so translucent pixels come out in their
// full colour.
std::vector<uint8_t> Canvas::Rgb() const {
  std::vector<uint8_t> out;
  out.reserve(pixels_.size() * 3);
  for (const Rgba& p : pixels_) out.insert(out.end(), {p.r, p.g, p.b});
  return out;
}

std::vector<uint8_t> Canvas::Bgra() const {
  std::vector<uint8_t> out;
  out.reserve(pixels_.size() * 4);
  for (const Rgba& p : pixels_) out.insert(out.end(), {p.b, p.g, p.r, p.a});
  return out;
}

std::vector<uint8_t> Canvas::Record(int bits, bool compressed, int16_t x, int16_t y) const {
  // Pixels are written straight into the writer's buffer, so filling it and setting the position
  // must come before the build call.
  tools::BitmapWriter w(width_, height_, bits);
  const int bpp = bits / 8;
  std::vector<uint8_t>& px = w.Pixels();
  for (int yy = 0; yy < height_; ++yy) {
    // Rows are stored bottom first.
    uint8_t* row = px.data() + size_t(height_ - 1 - yy) * size_t(w.Stride());
    for (int xx = 0; xx < width_; ++xx) {
      const Rgba& p = pixels_[size_t(yy) * size_t(width_) + size_t(xx)];
      uint8_t* d = row + size_t(xx) * size_t(bpp);
      if (bpp == 1) {
        // Eight-bit records take red alone, so the picture should be grey.
        d[0] = p.r;
      } else {
        d[0] = p.b, d[1] = p.g, d[2] = p.r;
        if (bpp == 4) d[3] = p.a;
      }
    }
  }
  w.Position(x, y);
  return compressed ? w.BuildBC() : w.BuildBM();
}

std::vector<uint8_t> Canvas::Record24(bool compressed, int16_t x, int16_t y) const { return Record(24, compressed, x, y); }
std::vector<uint8_t> Canvas::Record32(bool compressed, int16_t x, int16_t y) const { return Record(32, compressed, x, y); }
std::vector<uint8_t> Canvas::Record8(bool compressed) const { return Record(8, compressed, 0, 0); }

std::vector<uint8_t> Canvas::Jpeg(int quality) const {
  tools::JpegOptions options;
  options.quality = quality;
  const std::vector<uint8_t> rgb_rows = Rgb();
  return tools::EncodeJpeg(rgb_rows.data(), width_, height_, options);
}

// The state is also the result: 1 is followed by 270369. Zero would repeat forever, so the state
// has to start nonzero.
uint32_t Dice::Next() {
  // xorshift32
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

}  // namespace demo
