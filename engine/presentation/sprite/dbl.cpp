#include "engine/presentation/sprite/dbl.h"

#include <cstring>

#include "platform/file.h"
#include "platform/le.h"

using namespace platform;

namespace {

bool read_exact(int fd, void* buf, size_t n) { return file_read(fd, buf, n) == int64_t(n); }

// Locates an entry's colour table and pixels inside the block, checking that the header,
// the table and every pixel row lie inside it. Bit depths other than 8 and 32 keep their
// header (their rectangle still hit-tests) but are never drawn, so no pixels are checked.
bool check_bitmap(TDBLEntry& e, const std::vector<uint8_t>& block) {
  const uint64_t size = block.size();
  if (e.Offset < 0) return false;
  const uint64_t start = uint64_t(e.Offset);
  const uint64_t info = start + TDBL::kFileHeaderSize;
  if (info + 40 > size) return false;
  e.Info = ReadBitmapInfoHeader(block.data() + info);
  const uint64_t colors = info + uint64_t(e.Info.biSize);
  if (e.Info.biSize < 40 || colors > size) return false;
  const int32_t w = e.Info.biWidth, h = e.Info.biHeight;
  if (w < 1 || h < 1 || w > TDBL::kMaxSide || h > TDBL::kMaxSide) return false;
  uint64_t bits = colors, pixels = 0;
  if (e.Info.biBitCount == 8) {
    bits = colors + 1024;  // a full table whatever biClrUsed says
    pixels = uint64_t((w + 3) & ~3) * uint64_t(h);
  } else if (e.Info.biBitCount == 32) {
    bits = colors + uint64_t(e.Info.biClrUsed);  // bytes of masks, not entries
    pixels = uint64_t(w) * 4 * uint64_t(h);
  }
  if (bits > size || pixels > size - bits) return false;
  e.ColorsOffset = uint32_t(colors);
  e.BitsOffset = uint32_t(bits);
  return true;
}

}  // namespace

bool TDBL::LoadFromHandle(int& handle) {
  uint8_t header[kHeaderSize];
  if (!read_exact(handle, header, kHeaderSize) || std::memcmp(header, "DB0", 3) != 0) return false;
  const int32_t version = int32_t(header[kHdrVersion]) - 0x30;
  const int32_t count = rd_i32(header + kHdrCount);
  if (count < 0 || count > kMaxCount) return false;

  const size_t entry_size = version == 0 ? kOldEntrySize : kEntrySize;
  std::vector<uint8_t> table((size_t(count) + 1) * entry_size);
  if (!read_exact(handle, table.data(), table.size())) return false;
  // Entry offsets count from the section's first byte; the bitmap data start after the table.
  const uint64_t table_end = kHeaderSize + table.size();
  const uint64_t terminator = rd_u32(table.data() + size_t(count) * entry_size + kEntOffset);
  if (terminator < table_end) return false;
  const uint64_t data_size = terminator - table_end;
  // The size comes from the file: refuse a block larger than what is left of the file
  // before allocating it.
  const int64_t pos = file_tell(handle), length = file_length(handle);
  if (pos < 0 || length < pos || data_size > uint64_t(length - pos)) return false;
  std::vector<uint8_t> block(static_cast<size_t>(data_size));
  if (!read_exact(handle, block.data(), block.size())) return false;

  std::vector<TDBLEntry> entries(size_t(count) + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint8_t* p = table.data() + i * entry_size;
    TDBLEntry& e = entries[i];
    e.X = rd_i16(p + kEntX);
    e.Y = rd_i16(p + kEntY);
    e.HasBitmap = rd_u16(p + kEntHasBitmap);
    e.Flags = rd_u16(p + kEntFlags);
    e.Offset = int64_t(rd_u32(p + kEntOffset)) - int64_t(table_end);
    if (i < size_t(count) && e.HasBitmap != 0) e.Valid = check_bitmap(e, block);
  }

  Version = version;
  Count = count;
  std::memcpy(Header, header, kHeaderSize);
  Entries = std::move(entries);
  Bitmaps = std::move(block);
  Empty = false;
  return true;
}

const TDBLEntry* TDBL::GetEntry(int32_t index) const {
  if (Empty || index < 0 || index >= Count) return nullptr;
  const TDBLEntry& e = Entries[size_t(index)];
  return e.Valid ? &e : nullptr;
}

BITMAPINFOHEADER TDBL::GetInfo(int32_t index) const {
  const TDBLEntry* e = GetEntry(index);
  return e && e->HasBitmap ? e->Info : BITMAPINFOHEADER{};
}

const uint8_t* TDBL::GetColors(int32_t index) const {
  const TDBLEntry* e = GetEntry(index);
  return e && e->HasBitmap ? Bitmaps.data() + e->ColorsOffset : nullptr;
}

const uint8_t* TDBL::GetBits(int32_t index) const {
  const TDBLEntry* e = GetEntry(index);
  return e && e->HasBitmap ? Bitmaps.data() + e->BitsOffset : nullptr;
}
