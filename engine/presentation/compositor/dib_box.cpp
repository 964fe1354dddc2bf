// TDIBBox: construction and destruction, the screen unit, presentation, layers and the
// image-unit registry.
#include "engine/presentation/compositor/dib_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp932.h"
#include "platform/file.h"

namespace {

// Blue, green, red, 0. Entry 0 is near black, not black.
constexpr uint8_t kColorTable[16][4] = {
    {1, 1, 1, 0},       {255, 0, 0, 0},     {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    {24, 24, 24, 0},    {0, 255, 255, 0},   {0, 255, 255, 0},   {255, 63, 63, 0},
    {160, 160, 160, 0}, {175, 255, 255, 0}, {40, 40, 40, 0},    {255, 255, 255, 0},
};

// The pixels of a unit without a surface of its own, as the platform's copy takes them.
platform::Surface view_of(const TDIBUnit& u) {
  platform::Surface s;
  s.pixels = u.Pixels;
  s.width = u.Width;
  s.height = u.Height;
  s.stride = u.Stride;
  s.bits_per_pixel = u.BytesPerPixel * 8;
  return s;
}

}  // namespace

// Nothing the compositor uses on this platform needs a per-thread component start-up.
TDIBBox::TDIBBox() {
  LastError.clear();
  ScreenHeight = 0;
  Screen = EraseBack = EraseBack2 = nullptr;

  DirectMode = true;
  GlyphShadow = true;
  TwoColourGlyphs = false;
  FontCache.reset();
  UseMMX = false;
  SizeOverrideOn = false;
  SizeOverride = TRect{};

  Layers.clear();
  FillBlendTable(BlendTable);
  BoxFont = std::make_unique<TFont>();
  GlyphMatrix = MAT2{ToFixed16(1.0), ToFixed16(0.0), ToFixed16(0.0), ToFixed16(1.0)};
  for (int k = 0; k < 16; ++k)
    ColorTable[k] = RGBQUAD{kColorTable[k][0], kColorTable[k][1], kColorTable[k][2], kColorTable[k][3]};

  GlyphBuffer = std::make_unique<uint8_t[]>(kGlyphBufferSize);  // zeroed
  GreyGamma[0] = 0;
  for (int i = 1; i <= 64; ++i) GreyGamma[i] = uint8_t(std::trunc(std::pow(i / 64.0, 0.3) * 255.0 + 0.5));
  for (int k = 0; k < 16; ++k)
    ColorRefs[k] = uint32_t(ColorTable[k].rgbRed) | uint32_t(ColorTable[k].rgbGreen) << 8 |
                   uint32_t(ColorTable[k].rgbBlue) << 16;

  ImageUnits.clear();
  CurrentColor = 15;
  GlyphOutlines = false;
  ScreenCreated = false;
}

// The order matters to whoever still points into what goes first: the pen and brush, the
// image units, the screen, the layers, then the layouts with their fonts and caches, the
// glyph buffer, the sprite files and image sets, the compositor's glyph cache, and only then
// the movie and the presentation; the default layout goes last, with the members.
TDIBBox::~TDIBBox() {
  Pen.reset();
  Brush.reset();
  ClearImageUnits();
  delete Screen;
  Screen = nullptr;
  Layers.clear();
  CurrentLayout = &DefaultLayout;
  CurrentLayoutIndex = -1;
  Layouts.clear();
  GlyphBuffer.reset();
  GlyphBits = nullptr;
  ClearSpriteRegistries();
  FontCache.reset();
  CloseMovie();
  ReleaseDirectDraw();
  LastError.clear();
}

// ---- Screen ---------------------------------------------------------------------------

void TDIBBox::CreateScreen(int32_t width, int32_t height) {
  ScreenWidth = width;
  ScreenHeight = height;
  delete Screen;  // the shell calls this once; a second call must not leak the first unit
  Screen = new TDIBUnit;
  Screen->SetUseDIBSection(true);
  Screen->Create(width, height, 24);
  ScreenCreated = true;
}

void TDIBBox::SetUseMMX(bool flag) { UseMMX = flag && DetectMMX() != 0; }

bool TDIBBox::ProbeGlyphOutline() {
  if (Screen == nullptr || Screen->DC == nullptr) return false;
  platform::Surface* dc = Screen->DC;
  platform::FontHandle previous = dc->SelectObject(BoxFont->Handle());
  GLYPHMETRICS gm{};
  uint32_t r = platform::get_glyph_outline(dc, 0x8140, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &GlyphMatrix);
  dc->SelectObject(previous);
  if (r == GDI_ERROR) {
    GlyphOutlines = false;
    return false;
  }
  return true;
}

// ---- Glyph outlines into the work buffer ----------------------------------------------

uint32_t TDIBBox::FetchGlyphOutline(platform::Surface* dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm) {
  GLYPHMETRICS local{};
  if (gm == nullptr) gm = &local;
  GlyphBits = GlyphBuffer.get();
  uint32_t size = platform::get_glyph_outline(dc, code, format, gm, 0, nullptr, &GlyphMatrix);
  if (size == GDI_ERROR) {
    *gm = GLYPHMETRICS{};
    return GDI_ERROR;
  }
  const bool mono = format == GGO_BITMAP;
  const uint32_t stride = mono ? platform::mono_stride(gm->gmBlackBoxX) : platform::gray8_stride(gm->gmBlackBoxX);
  if (size == 0 || uint64_t(stride) * gm->gmBlackBoxY > size) {
    // No ink (or a bitmap short of its box): nothing may be read from the buffer.
    gm->gmBlackBoxX = gm->gmBlackBoxY = 0;
    return 0;
  }
  if (size <= kGlyphBufferSize) {
    if (platform::get_glyph_outline(dc, code, format, gm, size, GlyphBuffer.get(), &GlyphMatrix) == GDI_ERROR) {
      *gm = GLYPHMETRICS{};
      return GDI_ERROR;
    }
    return size;
  }
  // Too large for the buffer: fetch whole, keep the top rows (and left columns) that fit.
  outline_scratch_.assign(size, 0);
  if (platform::get_glyph_outline(dc, code, format, gm, size, outline_scratch_.data(), &GlyphMatrix) == GDI_ERROR) {
    *gm = GLYPHMETRICS{};
    return GDI_ERROR;
  }
  const uint32_t kept_stride = std::min<uint32_t>(stride, kGlyphBufferSize);
  const uint32_t rows = std::min<uint32_t>(gm->gmBlackBoxY, uint32_t(kGlyphBufferSize / kept_stride));
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(GlyphBuffer.get() + size_t(y) * kept_stride, outline_scratch_.data() + size_t(y) * stride, kept_stride);
  gm->gmBlackBoxX = std::min<uint32_t>(gm->gmBlackBoxX, mono ? kept_stride * 8 : kept_stride);
  gm->gmBlackBoxY = rows;
  return kept_stride * rows;
}

// ---- Presentation ---------------------------------------------------------------------

void TDIBBox::PresentTo(platform::DrawTarget* dc) {
  if (Screen == nullptr || Screen->Dirty.Empty()) return;
  if (dc) {
    const TDirtyRect& d = Screen->Dirty;
    if (Screen->DC) {
      int32_t x = std::max(d.MinX, 0), y = std::max(d.MinY, 0);
      int32_t w = std::min(d.MaxX - d.MinX + 1, ScreenWidth), h = std::min(d.MaxY - d.MinY + 1, ScreenHeight);
      platform::bit_blt(*dc, x, y, w, h, *Screen->DC, x, y);
    } else {
      platform::bit_blt(*dc, 0, 0, Screen->Width, Screen->Height, view_of(*Screen), 0, 0);
    }
  }
  Screen->ResetDirty();
}

void TDIBBox::DrawTo(platform::DrawTarget* dc, TDIBUnit* unit) {
  if (ScreenHeight == 0 || dc == nullptr) return;
  unit = Resolve(unit);
  if (unit == nullptr) return;
  if (unit->DC)
    platform::bit_blt(*dc, 0, 0, ScreenWidth, ScreenHeight, *unit->DC, 0, 0);
  else
    platform::bit_blt(*dc, 0, 0, unit->Width, unit->Height, view_of(*unit), 0, 0);
}

// ---- Layers ---------------------------------------------------------------------------

TDIBUnit* TDIBBox::AddLayer(int32_t width, int32_t height, const std::string& name, bool dib) {
  auto unit = std::make_unique<TDIBUnit>();
  unit->SetUseDIBSection(dib);
  unit->Create(width, height, 24);
  unit->Name = name;
  Layers.push_back(std::move(unit));
  return Layers.back().get();
}

TDIBUnit* TDIBBox::NewLayer(int32_t width, int32_t height, const std::string& name) {
  return AddLayer(width, height, name, false);
}

TDIBUnit* TDIBBox::NewLayerDIB(int32_t width, int32_t height, const std::string& name) {
  return AddLayer(width, height, name, true);
}

TDIBUnit* TDIBBox::LoadLayer(int& handle, const std::string& name) {
  auto unit = std::make_unique<TDIBUnit>();
  unit->LoadFromHandle(handle);
  unit->Name = name;
  Layers.push_back(std::move(unit));
  return Layers.back().get();
}

TDIBUnit* TDIBBox::LoadLayerSized(int& handle, uint32_t size, const std::string& name) {
  auto unit = std::make_unique<TDIBUnit>();
  unit->LoadFromHandleSized(handle, size);
  unit->Name = name;
  Layers.push_back(std::move(unit));
  return Layers.back().get();
}

void TDIBBox::DeleteLayer(TDIBUnit* unit) {
  for (auto it = Layers.begin(); it != Layers.end(); ++it)
    if (it->get() == unit) {
      // A backdrop that goes with its layer would leave sprite erasing a dangling unit.
      if (EraseBack == unit) EraseBack = nullptr;
      if (EraseBack2 == unit) EraseBack2 = nullptr;
      Layers.erase(it);
      return;
    }
}

void TDIBBox::CopyUnit(TDIBUnit* dst, TDIBUnit* src) { CopySameFormat(dst, Resolve(src)); }

void TDIBBox::CopySameFormat(TDIBUnit* dst, TDIBUnit* src) {
  if (dst == nullptr || src == nullptr || dst == src) return;
  if (dst->Width != src->Width || dst->Height != src->Height || dst->GetBitCount() != src->GetBitCount()) return;
  // Equal sizes and formats give equal strides, except for pixel-less units.
  if (dst->Pixels == nullptr || src->Pixels == nullptr || dst->Stride != src->Stride) return;
  RowCopy(dst->Pixels, src->Pixels, size_t(src->Stride) * size_t(src->Height));
}

// ---- Image-unit registry --------------------------------------------------------------

TDIBUnit* TDIBBox::LoadImageUnit(int& handle, const std::string& name) {
  auto unit = std::make_unique<TDIBUnit>();
  unit->LoadFromHandleAndClose(handle);
  unit->X = unit->Y = 0;
  unit->Name = platform::ansi_upper_case(name);
  ImageUnits.push_back(std::move(unit));
  return ImageUnits.back().get();
}

TDIBUnit* TDIBBox::LoadImageUnitFile(const std::string& path) {
  int handle = platform::file_open_read(path);
  if (handle < 0) return nullptr;
  size_t sep = platform::last_path_separator(path);
  return LoadImageUnit(handle, sep == std::string::npos ? path : path.substr(sep + 1));
}

TDIBUnit* TDIBBox::FindImageUnit(const std::string& name) {
  const std::string key = platform::ansi_upper_case(name);
  for (const auto& u : ImageUnits)
    if (platform::ansi_compare_text(u->Name, key) == 0) return u.get();
  return nullptr;
}

void TDIBBox::ClearImageUnits() { ImageUnits.clear(); }
