/*
 * Allocates, copies, scales and frees bottom-up pixel blocks and keeps a BITMAPINFO in step with
 * their geometry. The block belongs either to Bitmap, with DC as a surface over it, or to Memory;
 * Pixels is an alias of whichever is in use and is not freed itself. SetUseDIBSection makes that
 * choice and counts only before Create, which works once, while Width is still 0. Callers count
 * rows from the top, and GetRow turns that into the stored order.
 */
#include "engine/presentation/image/dib_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/le.h"

BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p) {
  using namespace platform;
  // Left uninitialised because the reads below set all eleven fields; a field added to the struct
  // needs its own read here. The block at p must hold 40 bytes, as the last read ends at offset
  // 40.
  BITMAPINFOHEADER h;
  h.biSize = rd_u32(p + 0);
  h.biWidth = rd_i32(p + 4);
  h.biHeight = rd_i32(p + 8);
  h.biPlanes = rd_u16(p + 12);
  h.biBitCount = rd_u16(p + 14);
  h.biCompression = rd_u32(p + 16);
  h.biSizeImage = rd_u32(p + 20);
  h.biXPelsPerMeter = rd_i32(p + 24);
  h.biYPelsPerMeter = rd_i32(p + 28);
  h.biClrUsed = rd_u32(p + 32);
  h.biClrImportant = rd_u32(p + 36);
  return h;
}

void WriteBitmapInfoHeader(const BITMAPINFOHEADER& h, uint8_t* p) {
  using namespace platform;
  wr_u32(p + 0, h.biSize);
  wr_i32(p + 4, h.biWidth);
  wr_i32(p + 8, h.biHeight);
  wr_u16(p + 12, h.biPlanes);
  wr_u16(p + 14, h.biBitCount);
  wr_u32(p + 16, h.biCompression);
  wr_u32(p + 20, h.biSizeImage);
  wr_i32(p + 24, h.biXPelsPerMeter);
  wr_i32(p + 28, h.biYPelsPerMeter);
  wr_u32(p + 32, h.biClrUsed);
  wr_u32(p + 36, h.biClrImportant);
}

// The scaled value must fit 32 bits, so x has to lie from -32768 to just below 32768. For example
// 1.5 gives 98304 and -0.00001 gives 0.
int32_t ToFixed16(double x) { return int32_t(std::trunc(x * 65536.0)); }

void SetBitFieldMasks(RGBQUAD* colors) {
  // Red 0x00FF0000, green 0x0000FF00, blue 0x000000FF, stored as little-endian dwords.
  const uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  for (int i = 0; i < 3; ++i) {
    uint8_t b[4];
    platform::wr_u32(b, masks[i]);
    // The red mask is stored as bytes 00 00 FF 00, so entry 0 ends up with rgbRed 0xFF and the
    // rest 0. Entries from 3 on keep their values.
    colors[i] = RGBQUAD{b[0], b[1], b[2], b[3]};
  }
}

BITMAPINFOHEADER CreatedInfoHeader(int32_t width, int32_t height, int bits, int32_t stride) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = uint16_t(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = uint32_t(stride) * uint32_t(height);
  return h;
}

TDIBUnit::TDIBUnit() = default;

TDIBUnit::~TDIBUnit() { ReleasePixels(); }

void TDIBUnit::ReleasePixels() {
  // The surface points into Bitmap, so it goes before the block. Both block pointers can be
  // deleted without a test because the unused one is null.
  delete DC;
  DC = nullptr;
  delete[] Bitmap;
  Bitmap = nullptr;
  delete[] Memory;
  Memory = nullptr;
  MemorySize = 0;
  Pixels = nullptr;
}

// Overwrites Memory and Pixels without freeing them, so the unit must hold no pixels at this
// point, like the new units in Clone and CreateScaled.
void TDIBUnit::AllocatePlain(size_t bytes) {
  Memory = new uint8_t[bytes]();
  MemorySize = bytes;
  Pixels = Memory;
}

void TDIBUnit::AdoptPlain(std::unique_ptr<uint8_t[]> block, size_t bytes) {
  ReleasePixels();
  Memory = block.release();
  MemorySize = bytes;
  Pixels = Memory;
}

void TDIBUnit::SetUseDIBSection(bool use) {
  if (DC == nullptr && Width == 0) UseDIBSection = use;
}

void TDIBUnit::Create(int32_t width, int32_t height, int32_t bits) {
  if (Width != 0) return;
  if (width <= 0 || height <= 0) return;  // nothing to allocate; the unit stays empty
  Width = width;
  Height = height;
  HasAlpha = false;
  ExtraStep = 0;
  switch (bits) {
    case 8: BytesPerPixel = 1; break;
    case 16: BytesPerPixel = 2; break;
    case 32:
      BytesPerPixel = 4;
      ExtraStep = 1;
      HasAlpha = true;
      break;
    default:
      BytesPerPixel = 3;
      bits = 24;
      break;
  }
  // Rounds the row up to a multiple of 4: 5 pixels of 3 bytes are 15 bytes and give a stride of
  // 16.
  Stride = (Width * BytesPerPixel + 3) & ~3;
  Info = CreatedInfoHeader(Width, Height, bits, Stride);
  if (bits == 32) {
    Info.biCompression = BI_BITFIELDS;
    Info.biClrUsed = 12;
    SetBitFieldMasks(Colors);
  }
  // One spare row follows the picture in memory; biSizeImage leaves it out.
  size_t bytes = size_t(Height + 1) * size_t(Stride);
  if (UseDIBSection) {
    Bitmap = new uint8_t[bytes]();
    MemorySize = bytes;
    Pixels = Bitmap;
    DC = new platform::Surface{Pixels, Width, Height, Stride, bits};
  } else {
    AllocatePlain(bytes);
  }
}

TDIBUnit* TDIBUnit::Clone() const {
  TDIBUnit* c = new TDIBUnit;
  c->Width = Width;
  c->Height = Height;
  c->BytesPerPixel = BytesPerPixel;
  c->ExtraStep = ExtraStep;
  c->Stride = Stride;
  c->HasAlpha = HasAlpha;
  // Info and Colors are references into each unit's own Bmi, so this one assignment copies header
  // and palette and leaves the references bound to the clone.
  c->Bmi = Bmi;
  c->X = X;
  c->Y = Y;
  c->UseDIBSection = UseDIBSection;
  if (Pixels == nullptr || Height <= 0) return c;
  size_t bytes = size_t(Height + 1) * size_t(Stride);
  if (UseDIBSection) {
    c->Bitmap = new uint8_t[bytes]();
    c->MemorySize = bytes;
    c->Pixels = c->Bitmap;
    c->DC = new platform::Surface{c->Pixels, Width, Height, Stride, int(Info.biBitCount)};
  } else {
    c->AllocatePlain(bytes);
  }
  // Copies the picture rows only; the clone's spare row stays zero from its allocation.
  std::memcpy(c->Pixels, Pixels, size_t(Stride) * size_t(Height));
  return c;
}

TDIBUnit* TDIBUnit::CreateScaled(int32_t w, int32_t h) const {
  TDIBUnit* c = new TDIBUnit;
  c->Width = w;
  c->Height = h;
  c->BytesPerPixel = BytesPerPixel;
  c->ExtraStep = ExtraStep;
  c->Stride = (w * BytesPerPixel + 3) & ~3;
  c->HasAlpha = HasAlpha;
  c->Bmi = Bmi;
  c->Info.biWidth = w;
  c->Info.biHeight = h;
  c->Info.biSizeImage = uint32_t(c->Stride) * uint32_t(h);
  c->X = X;
  c->Y = Y;
  if (w <= 0 || h <= 0 || Pixels == nullptr || Width <= 0 || Height <= 0) return c;
  // The result is in plain memory even when the source is a section, since UseDIBSection is not
  // carried over.
  c->AllocatePlain(size_t(h + 1) * size_t(c->Stride));

  // Nearest neighbour by error stepping: after each destination row (column) the error
  // drops by the source size and, while it is <= 0, the source advances by one.
  const int bpp = BytesPerPixel;
  // Row y reads source row floor(y * Height / h). Going from 4 rows to 2, ey runs 2, -2, 0, 2
  // while sy moves to 2, so rows 0 and 2 are taken; going from 2 to 4, the rows are 0, 0, 1, 1.
  int32_t sy = 0, ey = h;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = GetRow(sy);
    uint8_t* dst = c->GetRow(y);
    int32_t sx = 0, ex = w;
    for (int32_t x = 0; x < w; ++x) {
      std::memcpy(dst + size_t(x) * bpp, src + size_t(sx) * bpp, size_t(bpp));
      ex -= Width;
      while (ex <= 0) {
        ex += w;
        ++sx;
      }
    }
    ey -= Height;
    while (ey <= 0) {
      ey += h;
      ++sy;
    }
  }
  return c;
}

// The dirty rectangle is inclusive, hence the - 1: x 10 with width 5 reaches MaxX 14. AddDirtyRect
// takes right and bottom as already inclusive.
void TDIBUnit::AddDirtyBox(int32_t x, int32_t y, int32_t width, int32_t height) {
  Dirty.MinX = std::min(Dirty.MinX, x);
  Dirty.MinY = std::min(Dirty.MinY, y);
  Dirty.MaxX = std::max(Dirty.MaxX, x + width - 1);
  Dirty.MaxY = std::max(Dirty.MaxY, y + height - 1);
}

void TDIBUnit::AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Dirty.MinX = std::min(Dirty.MinX, left);
  Dirty.MinY = std::min(Dirty.MinY, top);
  Dirty.MaxX = std::max(Dirty.MaxX, right);
  Dirty.MaxY = std::max(Dirty.MaxY, bottom);
}

uint8_t* TDIBUnit::GetRow(int32_t y) const {
  if (Height <= 0 || Pixels == nullptr) return nullptr;
  // Rows outside the picture give the nearest edge row, not null. With Height 4, y 0 is the fourth
  // row in memory and y 3 or more is the first.
  y = std::clamp(y, 0, Height - 1);
  return Pixels + size_t(Height - 1 - y) * size_t(Stride);
}

void TDIBUnit::Clear() {
  if (Pixels && Height > 0) std::memset(Pixels, 0, size_t(Stride) * size_t(Height));
}
