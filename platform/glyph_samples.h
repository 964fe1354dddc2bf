#pragma once
// The 65 grey levels of a glyph outline as an 8 × 8 count: for each pixel of a box, how many
// of its 64 sample points a one-bit scan conversion at eight times the size sets. The
// conversion takes the sample points and the crossings of FreeType's own one-bit renderer
// (pixel centres, spans closed at both ends, its rounding of lines and its halving of curves
// into chords), so that the count stays within a level or so of that renderer's bitmap
// counted, without drawing a bitmap 64 times the size. It leaves out what changes a level by
// about one and costs most: drop-out control, and the second sweep across the columns for
// curves (it keeps it for lines, whose span ends exactly on a sample row, as flat edges on a
// row have, fill a whole row of samples).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <vector>

namespace platform {

class SampleCounter {
 public:
  // The outline lies in its box: (0, 0) is the box's bottom-left corner, in 26.6 pixels.
  // levels gets w × h bytes, rows from the top, each 0..64. False for an outline it does
  // not take (a malformed contour, a box of more than 512 pixels a side, a sample row
  // crossed more than kMaxPerRow times one way); the caller then renders it the long way.
  bool Count(const FT_Outline& outline, uint32_t w, uint32_t h, uint8_t* levels);

  static constexpr int kMaxPerRow = 32;

 private:
  struct Point {
    int64_t x, y;
  };
  enum Direction { kNone = -1, kUp = 0, kDown = 1 };

  bool Contour(const FT_Outline& o, int first, int last);
  void LineTo(Point p);
  void ConicTo(Point c, Point p);
  void CubicTo(Point c1, Point c2, Point p);
  void Turn(Direction d);
  // Pieces going up in working coordinates (a descending one comes with y negated).
  void LineUp(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  template <int Degree, bool Across>
  void Curve(Point* arcs);
  template <int Degree>
  void AcrossWalk(Point* pieces, int64_t miny, int64_t maxy);
  template <bool Across>
  void CurveUp(int degree, const Point* arc, int64_t miny, int64_t maxy);  // arc[degree] its start
  template <bool Across>
  void Emit(int64_t e, int64_t x);
  void Across(Point a, Point b);
  void Push(int64_t e, int64_t x);
  void Pop();
  void Spans();

  // Across the columns, a piece with positions lo..hi over columns from..to is passed over
  // when its positions cannot reach a sample row, or when it climbs more than half a row a
  // column: its crossings a column apart differ by more than eight units, so it can end a
  // span exactly on a row only at single points, about one sample in eight pixels along it.
  bool Passed(int64_t lo, int64_t hi, int64_t from, int64_t to) const {
    return !ReachesRow(lo, hi) || hi - lo > (to - from) / 2 + 4;
  }
  // Whether positions from lo to hi can meet a sample point (or lie on both sides of one).
  bool ReachesRow(int64_t lo, int64_t hi) const { return Floor(hi + 2) >= Ceiling(lo - 2); }
  int64_t Floor(int64_t v) const { return v & -prec_; }
  int64_t Ceiling(int64_t v) const { return (v + prec_ - 1) & -prec_; }
  int64_t Trunc(int64_t v) const { return v >> bits_; }
  int64_t Frac(int64_t v) const { return v & (prec_ - 1); }
  Point At(const FT_Vector& v) const;

  // The renderer's fixed point: 6 or 12 fraction bits per sample.
  int bits_ = 6;
  int64_t prec_ = 64, half_ = 32, scale_ = 1, step_ = 32, jitter_ = 2;
  bool jitter_rule_ = true, across_ = true, across_down_ = false, failed_ = false;
  int32_t rows_ = 0, cols_ = 0;
  int64_t max_y_ = 0;
  Point last_{};
  Direction dir_ = kNone, first_dir_ = kNone;
  bool joint_ = false, contour_pushed_ = false;
  int32_t run_ = 0;       // crossings pushed since the direction last turned
  int32_t last_row_ = 0;  // of the last crossing pushed
  // Each sample row's crossings, upward and downward: kMaxPerRow places a row and way.
  std::vector<int32_t> xs_;
  std::vector<uint16_t> counts_;  // rows_ × 2
  std::vector<uint64_t> bitmap_;  // sample rows from the bottom, words_ 64-bit words each
  size_t words_ = 0;
};

}  // namespace platform
