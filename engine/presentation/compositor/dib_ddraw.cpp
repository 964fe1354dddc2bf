// TDIBBox: presentation through the window's target, set up around the opening movie. The
// movie's pictures go to the primary target, which the window paints while it exists.
#include "engine/presentation/compositor/dib_box.h"

bool TDIBBox::InitDirectDraw(platform::PresentWindow* window, int32_t width, int32_t height) {
  if (DirectDraw) ReleaseDirectDraw();
  DirectDrawReady = false;
  DirectDraw = platform::create_presenter();
  if (!DirectDraw) {
    LastError = "DirectDrawの初期化に失敗";
    return false;
  }
  Window = window;
  // Windowed: the display mode is never changed here.
  if (!DirectDraw->SetCooperativeLevel(window)) {
    LastError = "強調レベルの設定に失敗";
    ReleaseDirectDraw();
    return false;
  }
  Clipper = DirectDraw->CreateClipper();
  if (!Clipper) {
    LastError = "クリッパーの作成に失敗";
    ReleaseDirectDraw();
    return false;
  }
  Clipper->SetWindow(window);
  PrimarySurface = DirectDraw->CreatePrimarySurface();
  if (!PrimarySurface) {
    LastError = "プライマリサーフェスが作成できない";
    ReleaseDirectDraw();
    return false;
  }
  PrimarySurface->SetClipper(Clipper.get());
  OffscreenSurface = DirectDraw->CreateSurface(width, height);
  if (!OffscreenSurface) {
    LastError = "描画用サーフェスが作成できない";
    ReleaseDirectDraw();
    return false;
  }
  ScreenWidth = width;
  ScreenHeight = height;
  OffscreenRect = {0, 0, width, height};
  OffscreenSurface->ColorFill(nullptr, 0);
  DirectDrawReady = true;
  return true;
}

bool TDIBBox::ReleaseDirectDraw() {
  OffscreenSurface.reset();
  PrimarySurface.reset();  // the window paints the screen unit again
  Clipper.reset();
  DirectDraw.reset();
  DirectDrawReady = false;
  return true;
}

void TDIBBox::Present() {
  if (TargetDC == nullptr) return;
  if (DirectDraw) {
    DestRect = Window ? Window->WindowRect() : platform::Rect{};
    if (PrimarySurface && OffscreenSurface) PrimarySurface->Blt(&DestRect, *OffscreenSurface, &OffscreenRect);
  } else {
    PresentTo(TargetDC);
  }
  NeedsPresent = false;
}

void TDIBBox::PresentIfNeeded() {
  if (NeedsPresent) Present();
}
