#include "platform/glyph_samples.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

constexpr uint32_t kMaxBox = 512;  // pixels on a side: 4096 samples
constexpr int kMaxPerLine = 256;   // crossings of one direction on one scan line
constexpr int kMaxArcs = 32;       // halvings of one curve

// a × b / c, rounded or truncated, as the renderer computes them.
int64_t mul_div(int64_t a, int64_t b, int64_t c, bool round) {
  int s = 1;
  if (a < 0) a = -a, s = -s;
  if (b < 0) b = -b, s = -s;
  if (c < 0) c = -c, s = -s;
  const int64_t d = c > 0 ? (a * b + (round ? c >> 1 : 0)) / c : 0x7FFFFFFF;
  return s > 0 ? d : -d;
}

}  // namespace

// Halves a curve in place, the end first: base[0..degree] becomes base[0..2 × degree],
// its first half on top.
void SampleCounter::SplitConic(Point* base) {
  base[4] = base[2];
  int64_t a = base[0].x + base[1].x, b = base[1].x + base[2].x;
  base[3].x = b >> 1, base[2].x = (a + b) >> 2, base[1].x = a >> 1;
  a = base[0].y + base[1].y, b = base[1].y + base[2].y;
  base[3].y = b >> 1, base[2].y = (a + b) >> 2, base[1].y = a >> 1;
}

void SampleCounter::SplitCubic(Point* base) {
  base[6] = base[3];
  for (int64_t Point::*v : {&Point::x, &Point::y}) {
    int64_t a = base[0].*v + base[1].*v, b = base[1].*v + base[2].*v, c = base[2].*v + base[3].*v;
    base[5].*v = c >> 1;
    c += b;
    base[4].*v = c >> 2;
    base[1].*v = a >> 1;
    a += b;
    base[2].*v = a >> 2;
    base[3].*v = (a + c) >> 3;
  }
}

SampleCounter::Point SampleCounter::At(const FT_Vector& v) const {
  // Eight times the size in the renderer's fixed point, shifted so that sample centres fall
  // on whole values; across, x and y change places.
  const int64_t x = int64_t(v.x) * 8 * scale_ - half_, y = int64_t(v.y) * 8 * scale_ - half_;
  return across_ ? Point{y, x} : Point{x, y};
}

void SampleCounter::Push(int32_t line, int64_t x) {
  if (across_) {
    // Across the columns a crossing counts only on a sample row: its span ends there.
    if (Frac(x) == 0 && x >= 0 && Trunc(x) < rows_) Set(line, Trunc(x));
    return;
  }
  Profile& p = profiles_[size_t(current_)];
  if (p.count == 0) p.first_line = line, p.offset = int32_t(xs_.size());
  ++p.count;
  xs_.push_back(int32_t(x));
}

// A crossing taken back: it was pushed twice, at the end of one piece and the start of the
// next (across, both set the same sample, so nothing is taken back).
void SampleCounter::Pop() {
  Profile& p = profiles_[size_t(current_)];
  if (across_ || p.count == 0) return;
  xs_.pop_back();
  --p.count;
}

void SampleCounter::NewProfile(State state, bool overshoot) {
  state_ = state;
  joint_ = false;
  if (across_) return;
  Profile& p = profiles_[size_t(current_)];
  p = Profile{};
  p.up = state == kUp;
  (p.up ? p.overshoot_bottom : p.overshoot_top) = overshoot;
  if (contour_first_ < 0) contour_first_ = current_;
}

void SampleCounter::EndProfile(bool overshoot) {
  joint_ = false;
  if (across_) return;
  Profile& p = profiles_[size_t(current_)];
  if (p.count > 0) {
    if (overshoot) (p.up ? p.overshoot_top : p.overshoot_bottom) = true;
    profiles_.emplace_back();
    profiles_[size_t(current_)].next = int32_t(profiles_.size()) - 1;
    current_ = int32_t(profiles_.size()) - 1;
  }
}

// A line going up in working coordinates (descending lines come with y negated): its
// crossing on every scan line from its start, when that lies on one, or the first above,
// up to its end; the first position rounded and the rest stepped exactly.
void SampleCounter::LineUp(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy) {
  const int64_t dx = x2 - x1, dy = y2 - y1;
  if (dy <= 0 || y2 < miny || y1 > maxy) return;
  int64_t e1, f1, e2, f2;
  if (y1 < miny) {
    x1 += mul_div(dx, miny - y1, dy, true);
    e1 = Trunc(miny), f1 = 0;
  } else {
    e1 = Trunc(y1), f1 = Frac(y1);
  }
  if (y2 > maxy)
    e2 = Trunc(maxy), f2 = 0;
  else
    e2 = Trunc(y2), f2 = Frac(y2);
  if (f1 > 0) {
    if (e1 == e2) return;
    x1 += mul_div(dx, prec_ - f1, dy, true);
    e1 += 1;
  } else if (joint_) {
    Pop();
    joint_ = false;
  }
  joint_ = f2 == 0;
  int64_t ix, rx, sign;
  if (dx > 0)
    ix = mul_div(prec_, dx, dy, false), rx = (prec_ * dx) % dy, sign = 1;
  else
    ix = -mul_div(prec_, -dx, dy, false), rx = (prec_ * -dx) % dy, sign = -1;
  int64_t ax = -dy;
  for (int64_t e = e1; e <= e2; ++e) {
    Push(int32_t(state_ == kDown ? -e : e), x1);
    x1 += ix;
    ax += rx;
    if (ax >= 0) ax -= dy, x1 += sign;
  }
}

void SampleCounter::LineTo(int64_t x, int64_t y) {
  if (across_ && Passed(std::min(last_x_, x), std::max(last_x_, x), std::min(last_y_, y), std::max(last_y_, y))) {
    last_x_ = x, last_y_ = y;
    return;
  }
  switch (state_) {
    case kUnknown:
      if (y > last_y_)
        NewProfile(kUp, BottomOvershoot(last_y_));
      else if (y < last_y_)
        NewProfile(kDown, TopOvershoot(last_y_));
      break;
    case kUp:
      if (y < last_y_) {
        EndProfile(TopOvershoot(last_y_));
        NewProfile(kDown, TopOvershoot(last_y_));
      }
      break;
    case kDown:
      if (y > last_y_) {
        EndProfile(BottomOvershoot(last_y_));
        NewProfile(kUp, BottomOvershoot(last_y_));
      }
      break;
  }
  if (state_ == kUp)
    LineUp(last_x_, last_y_, x, y, min_y_, max_y_);
  else if (state_ == kDown)
    LineUp(last_x_, -last_y_, x, -y, -max_y_, -min_y_);
  last_x_ = x, last_y_ = y;
}

// A curve going up in working coordinates, arc[Degree] its start and arc[0] its end,
// halved until each piece is less than a step high; each piece's crossing is taken on its
// chord, truncated toward its start. The state it reads and writes is kept in locals for
// the walk, which is the counter's innermost loop.
template <int Degree, bool Across>
void SampleCounter::BezierUp(Point* arc, const Point* limit, int64_t miny, int64_t maxy) {
  const int bits = bits_;
  const int64_t prec = prec_, step = step_, mask = -prec;
  const bool down = state_ == kDown;
  Profile& profile = profiles_[size_t(current_)];
  auto push = [&](int64_t e, int64_t x) {
    const int32_t line = int32_t(down ? -(e >> bits) : e >> bits);
    if constexpr (Across) {
      if ((x & (prec - 1)) == 0 && x >= 0 && (x >> bits) < rows_) Set(line, x >> bits);
    } else {
      if (profile.count == 0) profile.first_line = line, profile.offset = int32_t(xs_.size());
      ++profile.count;
      xs_.push_back(int32_t(x));
    }
  };
  if (arc[0].y < miny || arc[Degree].y > maxy) return;
  const int64_t e2 = std::min(arc[0].y & mask, maxy);
  int64_t e;
  bool joint = joint_;
  if (arc[Degree].y < miny) {
    e = miny;
  } else {
    e = (arc[Degree].y + prec - 1) & mask;
    if ((arc[Degree].y & (prec - 1)) == 0) {
      if (joint) {
        Pop();
        joint = false;
      }
      push(e, arc[Degree].x);
      e += prec;
    }
  }
  if (e2 < e) {
    joint_ = joint;
    return;
  }
  Point* const start = arc;
  do {
    joint = false;
    const int64_t y2 = arc[0].y;
    int64_t lo = arc[0].x, hi = arc[0].x;
    for (int i = 1; i <= Degree; ++i) lo = std::min(lo, arc[i].x), hi = std::max(hi, arc[i].x);
    if constexpr (Across) {
      if (Passed(lo, hi, arc[Degree].y, y2)) {
        if (y2 >= e) e = (y2 & mask) + prec;
        arc -= Degree;
        continue;
      }
    } else if (y2 > e && !ReachesRow(lo, hi)) {
      // No sample point lies between the piece's positions: any of them on its lines fills
      // the same samples as the renderer's, so its chord serves without halving it further.
      const int64_t y1 = arc[Degree].y, last = std::min(y2, e2);
      for (; e <= last; e += prec)
        push(e, e == y2 ? arc[0].x : arc[Degree].x + int64_t(double((arc[0].x - arc[Degree].x) * (e - y1)) / double(y2 - y1)));
      joint = last == y2 && e - prec == y2;
      arc -= Degree;
      continue;
    }
    if (y2 > e) {
      const int64_t y1 = arc[Degree].y;
      if (y2 - y1 >= step) {
        if (arc + 2 * Degree >= limit) {  // deeper than any real outline
          failed_ = true;
          break;
        }
        if constexpr (Degree == 2)
          SplitConic(arc);
        else
          SplitCubic(arc);
        arc += Degree;
      } else {
        // The product stays well inside a double's exact range and the divisor is less
        // than a step, so the quotient truncates as the integer division would, faster.
        push(e, arc[Degree].x + int64_t(double((arc[0].x - arc[Degree].x) * (e - y1)) / double(y2 - y1)));
        arc -= Degree;
        e += prec;
      }
    } else {
      if (y2 == e) {
        joint = true;
        push(e, arc[0].x);
        e += prec;
      }
      arc -= Degree;
    }
  } while (arc >= start && e <= e2);
  joint_ = joint;
}

// One piece of a curve that runs one way in y, from y_start to y_end.
void SampleCounter::Monotonic(int degree, Point* arc, const Point* limit, int64_t y_start, int64_t y_end) {
  const State state = y_start < y_end ? kUp : kDown;
  if (state_ != state) {
    const bool o = state == kUp ? BottomOvershoot(y_start) : TopOvershoot(y_start);
    if (state_ != kUnknown) EndProfile(o);
    NewProfile(state, o);
  }
  auto walk = [&](int64_t miny, int64_t maxy) {
    if (degree == 2)
      across_ ? BezierUp<2, true>(arc, limit, miny, maxy) : BezierUp<2, false>(arc, limit, miny, maxy);
    else
      across_ ? BezierUp<3, true>(arc, limit, miny, maxy) : BezierUp<3, false>(arc, limit, miny, maxy);
  };
  if (state == kUp) {
    walk(min_y_, max_y_);
  } else {
    for (int i = 0; i <= degree; ++i) arc[i].y = -arc[i].y;
    walk(-max_y_, -min_y_);
    arc[0].y = -arc[0].y;
  }
}

// A curve is halved until each piece runs one way in y (its controls within its ends'
// heights); flat pieces add nothing.
void SampleCounter::ConicTo(int64_t cx, int64_t cy, int64_t x, int64_t y) {
  if (across_ && Passed(std::min({last_x_, cx, x}), std::max({last_x_, cx, x}), std::min({last_y_, cy, y}),
                        std::max({last_y_, cy, y}))) {
    last_x_ = x, last_y_ = y;
    return;
  }
  Point arcs[2 * kMaxArcs + 1];
  Point* arc = arcs;
  arc[2] = {last_x_, last_y_}, arc[1] = {cx, cy}, arc[0] = {x, y};
  int64_t end_x = x, end_y = y;
  do {
    const int64_t y1 = arc[2].y, y2 = arc[1].y, y3 = arc[0].y;
    end_x = arc[0].x, end_y = y3;
    if (y2 < std::min(y1, y3) || y2 > std::max(y1, y3)) {
      if (arc - arcs >= 2 * (kMaxArcs - 2)) return void(failed_ = true);
      SplitConic(arc);
      arc += 2;
    } else {
      if (y1 != y3) Monotonic(2, arc, arcs + std::size(arcs), y1, y3);
      arc -= 2;
    }
  } while (arc >= arcs && !failed_);
  last_x_ = end_x, last_y_ = end_y;
}

void SampleCounter::CubicTo(int64_t cx1, int64_t cy1, int64_t cx2, int64_t cy2, int64_t x, int64_t y) {
  if (across_ && Passed(std::min({last_x_, cx1, cx2, x}), std::max({last_x_, cx1, cx2, x}),
                        std::min({last_y_, cy1, cy2, y}), std::max({last_y_, cy1, cy2, y}))) {
    last_x_ = x, last_y_ = y;
    return;
  }
  Point arcs[3 * kMaxArcs + 1];
  Point* arc = arcs;
  arc[3] = {last_x_, last_y_}, arc[2] = {cx1, cy1}, arc[1] = {cx2, cy2}, arc[0] = {x, y};
  int64_t end_x = x, end_y = y;
  do {
    const int64_t y1 = arc[3].y, y2 = arc[2].y, y3 = arc[1].y, y4 = arc[0].y;
    end_x = arc[0].x, end_y = y4;
    if (std::min(y2, y3) < std::min(y1, y4) || std::max(y2, y3) > std::max(y1, y4)) {
      if (arc - arcs >= 3 * (kMaxArcs - 2)) return void(failed_ = true);
      SplitCubic(arc);
      arc += 3;
    } else {
      if (y1 != y4) Monotonic(3, arc, arcs + std::size(arcs), y1, y4);
      arc -= 3;
    }
  } while (arc >= arcs && !failed_);
  last_x_ = end_x, last_y_ = end_y;
}

// One contour, its points walked as the renderer walks them: a first point off the curve
// starts the contour at the last point or halfway to it, and two off points in a row
// imply the on point halfway between them.
bool SampleCounter::Contour(const FT_Outline& o, int first, int last) {
  const FT_Vector* points = o.points;
  const unsigned char* tags = reinterpret_cast<const unsigned char*>(o.tags);
  int limit = last, point = first;
  Point start = At(points[first]);
  const Point end = At(points[last]);
  if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CUBIC) return false;
  if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CONIC) {
    if (FT_CURVE_TAG(tags[last]) == FT_CURVE_TAG_ON) {
      start = end;
      --limit;
    } else {
      start = {(start.x + end.x) / 2, (start.y + end.y) / 2};
    }
    --point;
  }
  last_x_ = start.x, last_y_ = start.y;
  state_ = kUnknown;
  contour_first_ = -1;
  bool closed = false;
  while (point < limit && !closed && !failed_) {
    const int tag = FT_CURVE_TAG(tags[++point]);
    if (tag == FT_CURVE_TAG_ON) {
      const Point p = At(points[point]);
      LineTo(p.x, p.y);
    } else if (tag == FT_CURVE_TAG_CONIC) {
      Point control = At(points[point]);
      for (;;) {
        if (point >= limit) {
          ConicTo(control.x, control.y, start.x, start.y);
          closed = true;
          break;
        }
        const int next = FT_CURVE_TAG(tags[++point]);
        const Point p = At(points[point]);
        if (next == FT_CURVE_TAG_ON) {
          ConicTo(control.x, control.y, p.x, p.y);
          break;
        }
        if (next != FT_CURVE_TAG_CONIC) return false;
        ConicTo(control.x, control.y, (control.x + p.x) / 2, (control.y + p.y) / 2);
        control = p;
      }
    } else {
      if (point + 1 > limit || FT_CURVE_TAG(tags[point + 1]) != FT_CURVE_TAG_CUBIC) return false;
      point += 2;
      const Point c1 = At(points[point - 2]), c2 = At(points[point - 1]);
      if (point <= limit) {
        const Point p = At(points[point]);
        CubicTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
      } else {
        CubicTo(c1.x, c1.y, c2.x, c2.y, start.x, start.y);
        closed = true;
      }
    }
  }
  if (failed_) return false;
  if (!closed) LineTo(start.x, start.y);
  if (across_) return !failed_;
  // The contour's last profile meets its first at the start: when both run the same way
  // and the start lies on a scan line, that line's crossing counts once.
  if (contour_first_ >= 0 && Frac(last_y_) == 0 && last_y_ >= min_y_ && last_y_ <= max_y_ &&
      profiles_[size_t(contour_first_)].up == profiles_[size_t(current_)].up)
    Pop();
  const int32_t last_profile = current_;
  const Profile& p = profiles_[size_t(current_)];
  EndProfile(p.count > 0 && p.up ? TopOvershoot(last_y_) : BottomOvershoot(last_y_));
  if (contour_first_ >= 0) profiles_[size_t(last_profile)].next = contour_first_;
  return !failed_;
}

void SampleCounter::Set(int32_t line, int64_t at) {
  const int64_t row = across_ ? at : line, col = across_ ? line : at;
  bitmap_[size_t(row) * words_ + size_t(col >> 6)] |= uint64_t(1) << (col & 63);
}

bool SampleCounter::Test(int32_t line, int64_t at) const {
  const int64_t row = across_ ? at : line, col = across_ ? line : at;
  return (bitmap_[size_t(row) * words_ + size_t(col >> 6)] >> (col & 63)) & 1;
}

void SampleCounter::Fill(int32_t row, int64_t from, int64_t to) {
  uint64_t* w = &bitmap_[size_t(row) * words_];
  const size_t a = size_t(from >> 6), b = size_t(to >> 6);
  const uint64_t first = ~uint64_t(0) << (from & 63), last = ~uint64_t(0) >> (63 - (to & 63));
  if (a == b) {
    w[a] |= first & last;
    return;
  }
  w[a] |= first;
  for (size_t k = a + 1; k < b; ++k) w[k] = ~uint64_t(0);
  w[b] |= last;
}

// A pair of crossings with no sample point between them: the sample beside them is set,
// unless it would only lengthen a stub (a tip where the pair's profiles meet) or the sample
// on the other side is set already.
void SampleCounter::Drop(int32_t line, int64_t x1, int64_t x2, int32_t left, int32_t right) {
  const int64_t width = cols_;
  const int64_t e1 = Ceiling(x1), e2 = Floor(x2);
  const int64_t smart = Floor((x1 + x2 + prec_ * 63 / 64) >> 1);
  int64_t pixel;
  switch (dropouts_) {
    case 0: pixel = e2; break;
    case 4: pixel = smart; break;
    case 1:
    case 5: {
      const Profile& l = profiles_[size_t(left)];
      const Profile& r = profiles_[size_t(right)];
      if (l.next == right && line == l.Top() && !(l.overshoot_top && x2 - x1 >= half_)) return;
      if (r.next == left && line == l.Bottom() && !(l.overshoot_bottom && x2 - x1 >= half_)) return;
      pixel = dropouts_ == 1 ? e2 : smart;
      break;
    }
    default: return;
  }
  if (pixel < 0)
    pixel = e1;
  else if (Trunc(pixel) >= width)
    pixel = e2;
  const int64_t other = Trunc(pixel == e1 ? e2 : e1);
  if (other >= 0 && other < width && Test(line, other)) return;
  const int64_t at = Trunc(pixel);
  if (at >= 0 && at < width) Set(line, at);
}

// Every sample row: its upward crossings paired in order of position with its downward
// ones, each pair filling the samples between (closed at both ends). Pairs too close for a
// sample between are drop-outs, treated after the row's spans. Profiles join their list on
// their bottom row and leave it after their top, and each list is kept in order of
// position as the renderer keeps it.
bool SampleCounter::Draw() {
  const int32_t lines = rows_;
  const int64_t width = cols_;
  line_start_.assign(size_t(lines) + 1, 0);
  int32_t used = 0;
  for (const Profile& p : profiles_)
    if (p.count > 0) ++line_start_[size_t(p.Bottom()) + 1], ++used;
  for (int32_t l = 0; l < lines; ++l) line_start_[size_t(l) + 1] += line_start_[size_t(l)];
  by_bottom_.resize(size_t(used));
  for (int32_t i = 0; i < int32_t(profiles_.size()); ++i)
    if (profiles_[size_t(i)].count > 0) by_bottom_[size_t(line_start_[size_t(profiles_[size_t(i)].Bottom())]++)] = i;
  for (int32_t l = lines; l > 0; --l) line_start_[size_t(l)] = line_start_[size_t(l) - 1];
  line_start_[0] = 0;
  ends_.assign(size_t(lines), 0);  // profiles that leave their list after each line
  for (const Profile& p : profiles_)
    if (p.count > 0) ++ends_[size_t(p.Top())];

  Active lists[2][kMaxPerLine];  // upward, downward
  int sizes[2] = {0, 0};
  struct Pending {
    int64_t x1, x2;
    int32_t left, right;
  } drops[kMaxPerLine];
  for (int32_t l = 0; l < lines; ++l) {
    for (int32_t k = line_start_[size_t(l)]; k < line_start_[size_t(l) + 1]; ++k) {
      const int32_t id = by_bottom_[size_t(k)];
      const Profile& p = profiles_[size_t(id)];
      Active* list = lists[p.up ? 0 : 1];
      int& n = sizes[p.up ? 0 : 1];
      if (n == kMaxPerLine) return false;
      // A new profile goes in before the first whose last position is past 0.
      int at = 0;
      while (at < n && list[at].x <= 0) ++at;
      for (int i = n; i > at; --i) list[i] = list[i - 1];
      list[at] = {0, p.up ? 1 : -1, p.Top(), id, &xs_[size_t(p.offset + (p.up ? 0 : p.count - 1))]};
      ++n;
    }
    for (int d = 0; d < 2; ++d) {
      Active* list = lists[d];
      const int n = sizes[d];
      for (int i = 0; i < n; ++i) list[i].x = *list[i].at, list[i].at += list[i].step;
      for (int i = 1; i < n; ++i) {  // stable, and nearly sorted already
        const Active a = list[i];
        int j = i;
        while (j > 0 && list[j - 1].x > a.x) list[j] = list[j - 1], --j;
        list[j] = a;
      }
    }
    const int pairs = std::min(sizes[0], sizes[1]);
    int nj = 0;
    for (int i = 0; i < pairs; ++i) {
      const int64_t a = lists[0][i].x, b = lists[1][i].x;
      const int64_t x1 = std::min(a, b), x2 = std::max(a, b);
      if (x2 - x1 <= prec_ && Floor(x1) != x1 && Ceiling(x2) != x2 && Ceiling(x2) == Floor(x1) + prec_) {
        if (dropouts_ != 2) drops[nj++] = {x1, x2, lists[0][i].profile, lists[1][i].profile};
        continue;
      }
      int64_t e1 = Ceiling(x1), e2 = Floor(x2);
      // Two crossings a hair more than a sample apart set one sample, not two.
      if (dropouts_ != 2 && x2 - x1 - prec_ <= jitter_ && e1 != x1 && e2 != x2) e2 = e1;
      e1 = Trunc(e1), e2 = Trunc(e2);
      if (e2 < 0 || e1 >= width) continue;
      e1 = std::max<int64_t>(e1, 0), e2 = std::min<int64_t>(e2, width - 1);
      if (e1 <= e2) Fill(l, e1, e2);
    }
    for (int j = 0; j < nj; ++j) Drop(l, drops[j].x1, drops[j].x2, drops[j].left, drops[j].right);
    if (ends_[size_t(l)] == 0) continue;
    for (int d = 0; d < 2; ++d) {
      int n = 0;
      for (int i = 0; i < sizes[d]; ++i)
        if (lists[d][i].top != l) lists[d][n++] = lists[d][i];
      sizes[d] = n;
    }
  }
  return true;
}

bool SampleCounter::Sweep(const FT_Outline& o, bool across) {
  across_ = across;
  min_y_ = 0;
  max_y_ = int64_t((across ? cols_ : rows_) - 1) * prec_;
  xs_.clear();
  profiles_.assign(1, Profile{});
  current_ = 0;
  failed_ = false;
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int last = o.contours[c];
    if (last < first || last >= o.n_points) return false;
    if (!Contour(o, first, last)) return false;
    first = last + 1;
  }
  return across || Draw();
}

bool SampleCounter::Count(const FT_Outline& o, uint32_t w, uint32_t h, uint8_t* levels) {
  if (w == 0 || h == 0 || w > kMaxBox || h > kMaxBox) return false;
  const bool high = (o.flags & FT_OUTLINE_HIGH_PRECISION) != 0;
  bits_ = high ? 12 : 6;
  prec_ = int64_t(1) << bits_;
  half_ = prec_ >> 1;
  scale_ = prec_ >> 6;
  step_ = high ? 256 : 32;
  jitter_ = high ? 30 : 2;
  if (o.flags & FT_OUTLINE_IGNORE_DROPOUTS) {
    dropouts_ = 2;
  } else {
    dropouts_ = (o.flags & FT_OUTLINE_SMART_DROPOUTS) ? 4 : 0;
    if (!(o.flags & FT_OUTLINE_INCLUDE_STUBS)) dropouts_ += 1;
  }
  rows_ = int32_t(h) * 8, cols_ = int32_t(w) * 8;
  words_ = (size_t(cols_) + 63) / 64;
  bitmap_.assign(size_t(rows_) * words_, 0);
  if (o.n_contours > 0 && o.n_points > 0) {
    if (!Sweep(o, false)) return false;
    if (!(o.flags & FT_OUTLINE_SINGLE_PASS) && dropouts_ != 2 && !Sweep(o, true)) return false;
  }
  // Eight sample rows make a pixel row, and a pixel's samples are one byte of each: the
  // bytes' bits are counted eight pixels at a time.
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* line = levels + size_t(y) * w;
    for (size_t k = 0; k < words_; ++k) {
      uint64_t sum = 0;
      for (int32_t r = 0; r < 8; ++r) {
        uint64_t v = bitmap_[size_t(rows_ - 1 - (int32_t(y) * 8 + r)) * words_ + k];
        v -= (v >> 1) & 0x5555555555555555u;
        v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
        sum += (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
      }
      const size_t n = std::min<size_t>(8, w - k * 8);
      for (size_t b = 0; b < n; ++b) line[k * 8 + b] = uint8_t(sum >> (8 * b));
    }
  }
  return true;
}

}  // namespace platform
