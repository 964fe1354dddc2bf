#pragma once
// Presentation through a window-clipped target, the stand-in for a windowed DirectDraw
// object: a primary target that is the window's client area, off-screen surfaces, blits
// with scaling and colour fill. It never changes the display mode. Surfaces are 24-bit
// B, G, R pixels in bottom-up rows with 4-byte aligned stride, like a DIB.
//
// The compositor makes its objects through create_presenter(); tests install a fake system
// (platform/testing/fake_presenter.h) to count the objects and to make any set-up step fail.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface.h"

namespace platform {

// Right and bottom exclusive.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

class PresentSurface;

// What presentation needs of the game window. The window layer implements it; headless
// runs use MemoryWindow.
class PresentWindow {
 public:
  virtual ~PresentWindow() = default;
  // The client area's top-left corner in screen coordinates.
  virtual void ClientOrigin(int32_t& x, int32_t& y) = 0;
  virtual void ClientSize(int32_t& width, int32_t& height) = 0;
  // The window's outer rectangle in screen coordinates.
  virtual Rect WindowRect() = 0;
  // While a target is set, the draw handler paints it (scaled to the screen size at the
  // client origin) instead of the screen unit, so that a repaint cannot paint over what
  // was blitted to it. nullptr returns the window to the screen unit.
  virtual void SetPrimaryTarget(PresentSurface* target) = 0;
  // Asks for the client area to be painted again.
  virtual void Invalidate() = 0;
};

// Binds a primary target to the window whose client area it stands for.
class PresentClipper {
 public:
  virtual ~PresentClipper() = default;
  void SetWindow(PresentWindow* window) { window_ = window; }
  PresentWindow* Window() const { return window_; }

 private:
  PresentWindow* window_ = nullptr;
};

enum class BltResult { Ok, SurfaceLost, Failed };

class PresentSurface {
 public:
  PresentSurface(int32_t width, int32_t height);
  virtual ~PresentSurface();
  PresentSurface(const PresentSurface&) = delete;
  PresentSurface& operator=(const PresentSurface&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Stride() const { return stride_; }
  // First byte of the bottom row.
  uint8_t* Pixels() { return pixels_.data(); }
  const uint8_t* Pixels() const { return pixels_.data(); }
  // Row y counted from the top.
  uint8_t* Row(int32_t y) { return pixels_.data() + intptr_t(height_ - 1 - y) * stride_; }
  const uint8_t* Row(int32_t y) const { return pixels_.data() + intptr_t(height_ - 1 - y) * stride_; }
  Surface View();

  // Copies src_rect of src (all of src when null) into dst (all of this surface when null),
  // scaled when the sizes differ, clipped to this surface. Rectangles of the primary
  // target are in screen coordinates. Failed for a source rectangle outside its surface or
  // an empty one, and for a primary target without a clipper.
  BltResult Blt(const Rect* dst, const PresentSurface& src, const Rect* src_rect);
  // Fills dst (all when null) with colour 0x00RRGGBB.
  BltResult ColorFill(const Rect* dst, uint32_t colour);
  // A lost surface refuses blits until it is restored; its pixels are kept.
  bool Restore();
  void Lose() { lost_ = true; }
  bool IsLost() const { return lost_; }

  virtual void SetClipper(PresentClipper* clipper);

 protected:
  // Where dst lands in this surface's own coordinates; false when it cannot be drawn.
  virtual bool MapDestination(Rect& dst);
  virtual void AfterDraw() {}

 private:
  int32_t width_, height_, stride_;
  std::vector<uint8_t> pixels_;
  std::vector<int32_t> columns_;  // source byte offset of each column of a scaled blit
  bool lost_ = false;
};

// The window's client area as a blit target: screen coordinates are translated by the
// client origin and clipped to the client area, and the window shows this target once a
// clipper has bound it.
class PrimarySurface : public PresentSurface {
 public:
  PrimarySurface(PresentWindow* window, int32_t width, int32_t height);
  ~PrimarySurface() override;
  void SetClipper(PresentClipper* clipper) override;
  PresentWindow* BoundWindow() const { return bound_; }

 protected:
  bool MapDestination(Rect& dst) override;
  void AfterDraw() override;

 private:
  PresentWindow* window_;
  PresentWindow* bound_ = nullptr;
};

// The presentation object of one window.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Windowed use of window; the display mode is never changed.
  virtual bool SetCooperativeLevel(PresentWindow* window) = 0;
  virtual std::unique_ptr<PresentClipper> CreateClipper() = 0;
  // The target that stands for the cooperative window's client area.
  virtual std::unique_ptr<PresentSurface> CreatePrimarySurface() = 0;
  // A zeroed off-screen surface of exactly width x height.
  virtual std::unique_ptr<PresentSurface> CreateSurface(int32_t width, int32_t height) = 0;
};

// Software presentation: every surface lives in memory and the window paints its primary
// target itself.
class SoftwarePresenter : public Presenter {
 public:
  // Larger surfaces are refused rather than allocated (a movie names its own size).
  static constexpr int32_t kMaxSurfaceSide = 4096;

  bool SetCooperativeLevel(PresentWindow* window) override;
  std::unique_ptr<PresentClipper> CreateClipper() override;
  std::unique_ptr<PresentSurface> CreatePrimarySurface() override;
  std::unique_ptr<PresentSurface> CreateSurface(int32_t width, int32_t height) override;

 protected:
  PresentWindow* window_ = nullptr;
};

class PresenterSystem {
 public:
  virtual ~PresenterSystem() = default;
  // The presentation object for the default display; null when there is none.
  virtual std::unique_ptr<Presenter> Create() = 0;
};

class SoftwarePresenterSystem : public PresenterSystem {
 public:
  std::unique_ptr<Presenter> Create() override;
};

PresenterSystem& presenter_system();
// nullptr restores the software system; the caller keeps ownership.
void set_presenter_system(PresenterSystem* system);
inline std::unique_ptr<Presenter> create_presenter() { return presenter_system().Create(); }

class ScopedPresenterSystem {
 public:
  explicit ScopedPresenterSystem(PresenterSystem* s) { set_presenter_system(s); }
  ~ScopedPresenterSystem() { set_presenter_system(nullptr); }
  ScopedPresenterSystem(const ScopedPresenterSystem&) = delete;
  ScopedPresenterSystem& operator=(const ScopedPresenterSystem&) = delete;
};

}  // namespace platform
