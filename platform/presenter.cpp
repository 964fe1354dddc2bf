/*
 * Keeps surfaces in memory as 24-bit rows and draws on them by clipped copying, nearest-sample
 * scaling and filling. A draw checks for a lost surface, lets MapDestination turn the rectangle
 * into surface coordinates, clips it, writes the pixels and then calls AfterDraw. The primary
 * surface uses those two hooks to subtract its window's client origin and to invalidate the
 * window, and it accepts drawing only while a clipper has bound it to that window. A presenter
 * must be given its window before it can make one.
 */
#include "platform/presenter.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Right and bottom edges are exclusive, so rectangles that merely touch do not intersect. out is
// written even when the result is false.
bool intersect(const Rect& a, const Rect& b, Rect& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.left < out.right && out.top < out.bottom;
}

}  // namespace

// Rows are padded to a multiple of four bytes: a width of 5 gives (15 + 3) & ~3 = 16.
PresentSurface::PresentSurface(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      stride_((width * 3 + 3) & ~3),
      // One byte of slack: a scaled blit reads four bytes for the last pixel of a source row.
      pixels_(size_t(stride_) * size_t(height) + 1) {}

PresentSurface::~PresentSurface() = default;

// The view points into pixels_, so it must not be used after the surface is gone.
Surface PresentSurface::View() {
  Surface s;
  s.pixels = pixels_.data();
  s.width = width_;
  s.height = height_;
  s.stride = stride_;
  s.bits_per_pixel = 24;
  return s;
}

void PresentSurface::SetClipper(PresentClipper*) {}

bool PresentSurface::MapDestination(Rect&) { return true; }

bool PresentSurface::Restore() {
  lost_ = false;
  return true;
}

// The source rectangle must lie wholly inside src or the call fails, while the destination is
// clipped. A destination entirely outside the surface is Ok, with nothing drawn and no AfterDraw.
BltResult PresentSurface::Blt(const Rect* dst_in, const PresentSurface& src, const Rect* src_in) {
  if (lost_ || src.lost_) return BltResult::SurfaceLost;
  Rect s = src_in ? *src_in : Rect{0, 0, src.width_, src.height_};
  if (s.left < 0 || s.top < 0 || s.right > src.width_ || s.bottom > src.height_ || s.Width() <= 0 || s.Height() <= 0)
    return BltResult::Failed;
  Rect d = dst_in ? *dst_in : Rect{0, 0, width_, height_};
  if (d.Width() <= 0 || d.Height() <= 0) return BltResult::Failed;
  if (!MapDestination(d)) return BltResult::Failed;
  Rect c;
  if (!intersect(d, {0, 0, width_, height_}, c)) return BltResult::Ok;

  const int32_t cw = c.Width();
  if (d.Width() == s.Width() && d.Height() == s.Height()) {
    // What is clipped off the left of the destination is skipped in the source too: with d.left =
    // -10 and s.left = 0, copying starts at source column 10.
    const int32_t sx = s.left + (c.left - d.left);
    for (int32_t y = c.top; y < c.bottom; ++y)
      std::memmove(Row(y) + intptr_t(c.left) * 3, src.Row(s.top + (y - d.top)) + intptr_t(sx) * 3, size_t(cw) * 3);
  } else {
    // Nearest sample, in 16.16 steps from the centre of each destination pixel; the step
    // is rounded down, so the last sample stays inside the source rectangle.
    const int64_t xstep = (int64_t(s.Width()) << 16) / d.Width();
    const int64_t ystep = (int64_t(s.Height()) << 16) / d.Height();
    // The byte offsets of the source columns are the same for each row, so they are worked out
    // once.
    columns_.resize(size_t(cw));
    // Counting from d.left, not c.left, keeps the samples the same however much is clipped.
    // Stretching 2 pixels to 4 gives xstep 32768 and positions 16384, 49152, 81920 and 114688, so
    // source columns 0, 0, 1, 1.
    int64_t xpos = int64_t(c.left - d.left) * xstep + (xstep >> 1);
    for (int32_t x = 0; x < cw; ++x, xpos += xstep) columns_[size_t(x)] = (s.left + int32_t(xpos >> 16)) * 3;
    int64_t ypos = int64_t(c.top - d.top) * ystep + (ystep >> 1);
    for (int32_t y = c.top; y < c.bottom; ++y, ypos += ystep) {
      const uint8_t* in = src.Row(s.top + int32_t(ypos >> 16));
      uint8_t* out = Row(y) + intptr_t(c.left) * 3;
      // Four bytes at a time: the fourth lands on the next pixel, which is written next.
      const int32_t* col = columns_.data();
      for (int32_t x = 0; x + 1 < cw; ++x, out += 3) std::memcpy(out, in + col[x], 4);
      // The last pixel is copied as three bytes, since a fourth would spill beyond the clipped
      // rectangle.
      std::memcpy(out, in + col[cw - 1], 3);
    }
  }
  AfterDraw();
  return BltResult::Ok;
}

BltResult PresentSurface::ColorFill(const Rect* dst_in, uint32_t colour) {
  if (lost_) return BltResult::SurfaceLost;
  Rect d = dst_in ? *dst_in : Rect{0, 0, width_, height_};
  if (!MapDestination(d)) return BltResult::Failed;
  Rect c;
  if (!intersect(d, {0, 0, width_, height_}, c)) return BltResult::Ok;
  // The colour is taken as 0x00RRGGBB and stored blue first: 0xFF8000 is written as 00, 80, FF.
  const uint8_t b = uint8_t(colour), g = uint8_t(colour >> 8), r = uint8_t(colour >> 16);
  for (int32_t y = c.top; y < c.bottom; ++y) {
    uint8_t* out = Row(y) + intptr_t(c.left) * 3;
    for (int32_t x = c.left; x < c.right; ++x, out += 3) {
      out[0] = b;
      out[1] = g;
      out[2] = r;
    }
  }
  AfterDraw();
  return BltResult::Ok;
}

PrimarySurface::PrimarySurface(PresentWindow* window, int32_t width, int32_t height)
    : PresentSurface(width, height), window_(window) {}

// Unbinding keeps the window from holding a pointer to a destroyed target.
PrimarySurface::~PrimarySurface() {
  if (bound_) bound_->SetPrimaryTarget(nullptr);
}

// A null clipper, or one for another window, leaves the surface unbound, and later blits and fills
// then fail in MapDestination. The former window is released before the new one is bound.
void PrimarySurface::SetClipper(PresentClipper* clipper) {
  PresentWindow* w = clipper ? clipper->Window() : nullptr;
  // Only the window this target stands for can show it.
  if (w != window_) w = nullptr;
  if (bound_ && bound_ != w) bound_->SetPrimaryTarget(nullptr);
  bound_ = w;
  if (bound_) bound_->SetPrimaryTarget(this);
}

bool PrimarySurface::MapDestination(Rect& dst) {
  // Without a clipper a blit would not be confined to the window.
  if (!bound_) return false;
  int32_t x, y;
  bound_->ClientOrigin(x, y);
  // With the client origin at (100, 50), {110, 60, 210, 160} becomes {10, 10, 110, 110}.
  dst = {dst.left - x, dst.top - y, dst.right - x, dst.bottom - y};
  return true;
}

void PrimarySurface::AfterDraw() {
  if (bound_) bound_->Invalidate();
}

bool SoftwarePresenter::SetCooperativeLevel(PresentWindow* window) {
  if (!window) return false;
  window_ = window;
  return true;
}

std::unique_ptr<PresentClipper> SoftwarePresenter::CreateClipper() { return std::make_unique<PresentClipper>(); }

// The window's client size is read once, here, and an empty client area gives null.
std::unique_ptr<PresentSurface> SoftwarePresenter::CreatePrimarySurface() {
  if (!window_) return nullptr;
  int32_t w = 0, h = 0;
  window_->ClientSize(w, h);
  if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return nullptr;
  return std::make_unique<PrimarySurface>(window_, w, h);
}

std::unique_ptr<PresentSurface> SoftwarePresenter::CreateSurface(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
  return std::make_unique<PresentSurface>(width, height);
}

std::unique_ptr<Presenter> SoftwarePresenterSystem::Create() { return std::make_unique<SoftwarePresenter>(); }

namespace {

SoftwarePresenterSystem software_system;
PresenterSystem* current = nullptr;

}  // namespace

PresenterSystem& presenter_system() { return current ? *current : software_system; }
// Only the pointer is kept, so the system must stay alive while it is installed; null brings back
// the software one.
void set_presenter_system(PresenterSystem* system) { current = system; }

}  // namespace platform
