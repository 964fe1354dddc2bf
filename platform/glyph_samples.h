#pragma once
// The 65 grey levels of a glyph outline as an 8 × 8 count: for each pixel of a box, how many
// of its 64 sample points a one-bit scan conversion at eight times the size sets. The
// conversion keeps the rules of FreeType's own one-bit renderer, the long way of getting the
// same count: sample points at pixel centres, spans closed at both ends, its rounding of
// lines and its halving of curves into chords, drop-outs without stubs, and the second
// sweep across, whose spans end exactly on sample points of flat edges. It counts straight
// into the levels instead of drawing a bitmap 64 times the size, and across the columns it
// follows only the pieces of the outline that can end a span on a sample point; it leaves
// out that sweep's drop-outs, which change a level by at most one.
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
  // not take (a malformed contour, a box of more than 512 pixels a side, a scan line
  // crossed more than 256 times one way); the caller then renders it the long way.
  bool Count(const FT_Outline& outline, uint32_t w, uint32_t h, uint8_t* levels);

 private:
  struct Point {
    int64_t x, y;
  };
  // A run of crossings in one vertical direction, one on each scan line from its first to
  // its last, as the renderer groups them; their positions lie in xs_ from offset on.
  struct Profile {
    bool up = false;
    bool overshoot_top = false, overshoot_bottom = false;
    int32_t count = 0;
    int32_t first_line = 0;  // of its first crossing, in travel order
    int32_t offset = 0;
    int32_t next = -1;  // the profile that follows it in its contour
    int32_t Bottom() const { return up ? first_line : first_line - count + 1; }
    int32_t Top() const { return up ? first_line + count - 1 : first_line; }
  };
  // A profile on the scan line being drawn.
  struct Active {
    int32_t x, step, top, profile;
    const int32_t* at;  // its crossing on the next line
  };
  enum State { kUnknown, kUp, kDown };

  static void SplitConic(Point* base);
  static void SplitCubic(Point* base);

  bool Sweep(const FT_Outline& o, bool across);
  bool Contour(const FT_Outline& o, int first, int last);
  void LineTo(int64_t x, int64_t y);
  void ConicTo(int64_t cx, int64_t cy, int64_t x, int64_t y);
  void CubicTo(int64_t cx1, int64_t cy1, int64_t cx2, int64_t cy2, int64_t x, int64_t y);
  // limit: the end of the stack that a curve is halved on.
  void Monotonic(int degree, Point* arc, const Point* limit, int64_t y_start, int64_t y_end);
  void LineUp(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy);
  template <int Degree, bool Across>
  void BezierUp(Point* arc, const Point* limit, int64_t miny, int64_t maxy);
  void NewProfile(State state, bool overshoot);
  void EndProfile(bool overshoot);
  void Push(int32_t line, int64_t x);
  void Pop();
  bool Draw();
  void Drop(int32_t line, int64_t x1, int64_t x2, int32_t left, int32_t right);
  // Whether positions from lo to hi can meet a sample point (or, down the rows, lie on both
  // sides of one).
  bool ReachesRow(int64_t lo, int64_t hi) const { return Floor(hi + 2) >= Ceiling(lo - 2); }
  // Across the columns, a piece with positions lo..hi over columns from..to is passed over
  // when its positions cannot reach a sample row, or when it climbs more than four rows a
  // column: such a piece can end a span on a sample row at most once per row, at a point
  // that the sweep down the rows nearly always sets too.
  bool Passed(int64_t lo, int64_t hi, int64_t from, int64_t to) const {
    return !ReachesRow(lo, hi) || hi - lo > 4 * (to - from) + 4;
  }

  int64_t Floor(int64_t v) const { return v & -prec_; }
  int64_t Ceiling(int64_t v) const { return (v + prec_ - 1) & -prec_; }
  int64_t Trunc(int64_t v) const { return v >> bits_; }
  int64_t Frac(int64_t v) const { return v & (prec_ - 1); }
  bool BottomOvershoot(int64_t v) const { return Ceiling(v) - v >= half_; }
  bool TopOvershoot(int64_t v) const { return v - Floor(v) >= half_; }
  int32_t Line(int64_t e) const { return int32_t(state_ == kDown ? -Trunc(e) : Trunc(e)); }
  Point At(const FT_Vector& v) const;

  // The sample at a scan line and a position along it.
  void Set(int32_t line, int64_t at);
  bool Test(int32_t line, int64_t at) const;
  void Fill(int32_t row, int64_t from, int64_t to);  // samples from..to of a sample row

  // The renderer's fixed point: 6 or 12 fraction bits per sample.
  int bits_ = 6;
  int64_t prec_ = 64, half_ = 32, scale_ = 1, step_ = 32, jitter_ = 2;
  int dropouts_ = 1;  // the renderer's drop-out mode
  bool across_ = false, failed_ = false;
  int32_t rows_ = 0, cols_ = 0;
  int64_t min_y_ = 0, max_y_ = 0;
  int64_t last_x_ = 0, last_y_ = 0;
  State state_ = kUnknown;
  bool joint_ = false;
  int32_t current_ = 0, contour_first_ = -1;
  std::vector<int32_t> xs_;
  std::vector<Profile> profiles_;
  std::vector<int32_t> line_start_, by_bottom_, ends_;
  std::vector<uint64_t> bitmap_;  // sample rows from the bottom, words_ 64-bit words each
  size_t words_ = 0;
};

}  // namespace platform
