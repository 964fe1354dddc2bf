#pragma once
// TDIBUnit: the one bitmap type. Pixels of 1, 2, 3 or 4 bytes, bottom-up rows with 4-byte
// aligned stride, a BITMAPINFO describing them, a position, names and a dirty rectangle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Reads the 40-byte header from its file form and writes it back (little-endian fields).
BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p);
void WriteBitmapInfoHeader(const BITMAPINFOHEADER& h, uint8_t* p);

// The colour masks of 32-bit units in the first three entries: red 0x00FF0000, green
// 0x0000FF00, blue 0x000000FF.
void SetBitFieldMasks(RGBQUAD* colors);

// The header that Create gives a plain unit of the given size and depth (masks and palette
// aside): biSize 40, one plane, BI_RGB, biSizeImage stride x height.
BITMAPINFOHEADER CreatedInfoHeader(int32_t width, int32_t height, int bits, int32_t stride);

// Inclusive rectangle; empty while MaxX < MinX.
struct TDirtyRect {
  int32_t MinX = 2000, MinY = 2000, MaxX = 0, MaxY = 0;
  bool Empty() const { return MaxX < MinX; }
};

// Right and bottom exclusive.
struct TClipRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The 16.16 fixed-point value of x, truncated toward zero.
int32_t ToFixed16(double x);

class TDIBUnit {
 public:
  TDIBUnit();
  ~TDIBUnit();
  TDIBUnit(const TDIBUnit&) = delete;
  TDIBUnit& operator=(const TDIBUnit&) = delete;

  // Fields are read and written directly by the compositor and its callers.
  platform::Surface* DC = nullptr;  // drawing surface over the section pixels; null for plain memory
  uint8_t* Bitmap = nullptr;        // the section's pixel block; null for plain memory
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  int32_t BytesPerPixel = 0;
  int32_t ExtraStep = 0;
  BITMAPINFO Bmi{};                      // Info followed by Colors, as the DIB calls take them
  BITMAPINFOHEADER& Info = Bmi.bmiHeader;
  RGBQUAD (&Colors)[256] = Bmi.bmiColors;  // 8-bit palette, or the three masks of 32-bit units
  uint8_t* Memory = nullptr;  // plain pixel block
  size_t MemorySize = 0;      // bytes of the block that holds the pixels (slack included)
  bool HasAlpha = false;
  bool UseDIBSection = false;
  uint8_t* Pixels = nullptr;  // first byte of the bottom row
  std::string Name;
  std::string FileName;
  int32_t SourceIndex = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t ClipX = 0;
  int32_t ClipY = 0;
  TClipRect SrcClip;
  TClipRect DstClip;
  TDirtyRect Dirty;

  void SetUseDIBSection(bool use);
  void Create(int32_t width, int32_t height, int32_t bits);
  TDIBUnit* Clone() const;
  TDIBUnit* CreateScaled(int32_t w, int32_t h) const;

  void ResetDirty() { Dirty = TDirtyRect{}; }
  void AddDirtyBox(int32_t x, int32_t y, int32_t width, int32_t height);
  void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  uint8_t* GetRow(int32_t y) const;
  RGBQUAD* GetPalette() { return Colors; }
  // Info followed by Colors, as one BITMAPINFO.
  const BITMAPINFO* GetBitmapInfo() const { return &Bmi; }
  uint16_t GetBitCount() const { return Info.biBitCount; }
  void Clear();

  // Picture loaders ("BM", "BC" and JPEG records): the picture starts at the handle's
  // position, and an open handle is left at the record's end. The handle is taken by
  // reference so that closing it also marks it closed (-1) at the caller. A JPEG is decoded
  // only with its entry size. A record whose header does not describe a loadable picture
  // leaves the unit unchanged.
  void LoadFromHandle(int& handle);
  void LoadFromHandleSized(int& handle, uint32_t size);
  void LoadFromHandleAndClose(int& handle);

  // Frees the pixels (section or plain) and leaves the unit without a size.
  void ReleasePixels();
  // Installs a zeroed plain block of the given size as the pixels.
  void AllocatePlain(size_t bytes);

 private:
  void LoadImage(int& handle, uint32_t size, bool close);
  void LoadJpeg(int& handle, int64_t start, uint32_t size, bool close);
  // Replaces the pixels by a plain block that the unit takes over.
  void AdoptPlain(std::unique_ptr<uint8_t[]> block, size_t bytes);
};
