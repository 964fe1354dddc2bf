#pragma once
// A small painter for the sample game's pictures: an RGBA picture, top row first, with
// anti-aliased shapes, gradients and text drawn through the glyph service (the installed
// IPA fonts under the game's face names). Every picture of the sample is drawn with it and
// then written in one of the game's picture forms.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Rgba rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return Rgba{r, g, b, a}; }
// The colour part way (t in 0..1) from a to b, alpha included.
Rgba mix(Rgba a, Rgba b, double t);

struct Point {
  double x, y;
};

struct TextStyle {
  int height = 24;  // em size in pixels
  Rgba colour = rgb(255, 255, 255);
  Rgba outline = rgb(0, 0, 0, 0);  // alpha 0: no outline
  int outline_width = 2;
  const char* face = "ＭＳ ゴシック";  // CP932, as the game names its faces
};

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = rgb(0, 0, 0, 0));

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  void Set(int x, int y, Rgba c);
  // c laid over the pixel with the given share of coverage (0..1), source over.
  void Blend(int x, int y, Rgba c, double coverage = 1);

  void Fill(Rgba c);
  void FillRect(int x, int y, int w, int h, Rgba c);
  // Top colour to bottom colour over rows y .. y + h - 1, replacing what is there.
  void VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
  void HorizontalGradient(int x, int y, int w, int h, Rgba left, Rgba right);
  // A soft glow: c blended with coverage falling from `strength` at the centre to 0 at the
  // radius.
  void Glow(double cx, double cy, double radius, Rgba c, double strength = 1);
  void Disc(double cx, double cy, double r, Rgba c);
  void Ellipse(double cx, double cy, double rx, double ry, Rgba c);
  void Ring(double cx, double cy, double r, double width, Rgba c);
  void RoundRect(double x, double y, double w, double h, double radius, Rgba c);
  void RoundRectFrame(double x, double y, double w, double h, double radius, double width, Rgba c);
  // Even-odd fill, sampled 4 × 4 per pixel.
  void Polygon(const std::vector<Point>& points, Rgba c);
  void Line(double x0, double y0, double x1, double y1, double width, Rgba c);
  // Draws other at (x, y), source over.
  void Paste(const Canvas& other, int x, int y);

  // CP932 text with its cell's top at y; returns the advance. Needs the glyph service.
  int Text(int x, int y, const std::string& text, const TextStyle& style);
  int TextWidth(const std::string& text, const TextStyle& style) const;
  void TextCentred(int cx, int y, const std::string& text, const TextStyle& style);

  // Rows top first, 3 bytes R, G, B (alpha dropped), for the JPEG and movie writers.
  std::vector<uint8_t> Rgb() const;
  // The game's picture records ("BM", or "BC" when compressed), carrying the position
  // (x, y). 24-bit records drop the alpha; 32-bit ones keep it; 8-bit ones hold the red
  // channel as a grey index (rule pictures).
  std::vector<uint8_t> Record24(bool compressed, int16_t x = 0, int16_t y = 0) const;
  std::vector<uint8_t> Record32(bool compressed, int16_t x = 0, int16_t y = 0) const;
  std::vector<uint8_t> Record8(bool compressed) const;
  std::vector<uint8_t> Jpeg(int quality = 85) const;
  // B, G, R, A rows top first, for 32-bit sprite cells.
  std::vector<uint8_t> Bgra() const;

 private:
  // Coverage of a shape given by an inside test, sampled 4 × 4 inside each pixel of the box.
  template <class Inside>
  void Shape(double x0, double y0, double x1, double y1, Rgba c, Inside inside);
  std::vector<uint8_t> Record(int bits, bool compressed, int16_t x, int16_t y) const;

  int width_, height_;
  std::vector<Rgba> pixels_;
};

// A repeatable pseudo-random sequence (stars, noise), the same on every build.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed ? seed : 1) {}
  uint32_t Next();
  double Unit() { return double(Next() % 1000000) / 1000000.0; }

 private:
  uint32_t state_;
};

}  // namespace demo
