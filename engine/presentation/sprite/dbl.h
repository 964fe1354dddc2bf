#pragma once
// TDBL: the bitmap store of a sprite file, read from its "DB0" section: a table of cell
// bitmaps and one block holding them in their stored form (Windows bitmap file images,
// 8-bit with a 256-entry colour table or 32-bit B, G, R, A), drawn from in place.
#include <cstdint>
#include <vector>

#include "engine/presentation/image/dib_unit.h"

struct TDBLEntry {
  int16_t X = 0;  // offset of the bitmap from the cell position
  int16_t Y = 0;
  uint16_t HasBitmap = 0;
  uint16_t Flags = 0;
  int64_t Offset = 0;  // start of the bitmap, counted from the first byte of Bitmaps

  // Checked at load, for entries with a bitmap.
  bool Valid = true;
  BITMAPINFOHEADER Info{};
  uint32_t ColorsOffset = 0;  // in Bitmaps
  uint32_t BitsOffset = 0;    // in Bitmaps

  // Both 0x10 and 0x20 set: index 0 is drawn like any other colour.
  bool Opaque() const { return (Flags & 0x30) == 0x30; }
};

class TDBL {
 public:
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kHdrVersion = 3, kHdrCount = 8;
  static constexpr size_t kEntrySize = 32, kOldEntrySize = 16;
  static constexpr size_t kEntX = 0, kEntY = 2, kEntHasBitmap = 4, kEntFlags = 10, kEntOffset = 12;
  static constexpr int32_t kMaxCount = 4095;
  static constexpr size_t kFileHeaderSize = 14;  // the bitmap file header before the info header
  static constexpr int32_t kMaxSide = 0x7FFF;

  bool Empty = true;
  int32_t Count = 0;
  uint8_t Header[kHeaderSize] = {};
  std::vector<TDBLEntry> Entries;  // Count + 1: the last is the terminator
  std::vector<uint8_t> Bitmaps;
  int32_t Version = 2;

  // Reads a "DB0" section at the handle's position. False, with the store unchanged, for a
  // wrong magic, a count above 4095, a bitmap block that does not fit its section or the
  // file, or a section that ends early; the handle is never closed here.
  bool LoadFromHandle(int& handle);

  // Null when the store is empty, the index is outside 0..Count - 1, or the entry's bitmap
  // does not lie whole inside the block (such an entry counts as absent).
  const TDBLEntry* GetEntry(int32_t index) const;
  // The bitmap's info header; all zero when the entry is absent or has no bitmap.
  BITMAPINFOHEADER GetInfo(int32_t index) const;
  // The colour table (after the info header) and the first pixel byte; null when the entry
  // is absent or has no bitmap.
  const uint8_t* GetColors(int32_t index) const;
  const uint8_t* GetBits(int32_t index) const;
};
