/*
 * Serialises patterns, animations and bitmaps into one sprite file with a 32-byte header and up to
 * two sections. The chained setters only store values, so versions and contents may be given in
 * any order before Build. Build appends the sections, then writes their offsets into the header;
 * the chosen versions decide the record layouts inside them. Each Build resets layout_ and fills
 * it with the offsets of the new file.
 */
#include "tools/formats/bal_writer.h"

#include <algorithm>

#include "platform/le.h"

namespace tools {

using namespace platform;

namespace {

constexpr size_t kBalHeaderSize = 32;
constexpr size_t kBmpFileHeaderSize = 14;

// A NUL-terminated name in a fixed field; longer names are cut to fit.
void put_name(std::vector<uint8_t>& out, const std::string& name, size_t field) {
  // One byte is kept for the NUL: a 12-byte field holds at most 11 name bytes, and a 3-byte name
  // is followed by 9 zeros.
  size_t n = std::min(name.size(), field - 1);
  put_bytes(out, name.data(), n);
  out.insert(out.end(), field - n, 0);
}

void put_zeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

// The version follows the section tag as an ASCII digit, so 4 gives "ANM4"; this works for 0 to 9.
uint8_t version_byte(int v) { return uint8_t(0x30 + v); }

}  // namespace

BalBitmap BalBitmap::Indexed(int32_t w, int32_t h, std::vector<uint8_t> indexes, std::vector<uint8_t> palette) {
  BalBitmap b;
  b.bits = 8;
  b.width = w;
  b.height = h;
  b.pixels = std::move(indexes);
  b.palette = std::move(palette);
  return b;
}

BalBitmap BalBitmap::Alpha(int32_t w, int32_t h, std::vector<uint8_t> bgra) {
  BalBitmap b;
  b.bits = 32;
  b.width = w;
  b.height = h;
  // Room for three 4-byte colour masks, because BuildDb0 takes clr_used as the length of the mask
  // block in 32-bit bitmaps.
  b.clr_used = 12;
  b.pixels = std::move(bgra);
  return b;
}

// Such a bitmap still takes an index in the table, so the indexes of later bitmaps do not shift.
BalBitmap BalBitmap::None() {
  BalBitmap b;
  b.present = false;
  return b;
}

BalWriter& BalWriter::Pattern(const std::string& name, const std::vector<BalCell>& cells) {
  patterns_.push_back({name, cells});
  return *this;
}

BalWriter& BalWriter::Animation(const std::string& name, const std::vector<BalFrame>& frames) {
  animations_.push_back({name, frames});
  return *this;
}

BalWriter& BalWriter::Bitmap(const BalBitmap& bitmap) {
  bitmaps_.push_back(bitmap);
  return *this;
}

void BalWriter::BuildAnm(std::vector<uint8_t>& out) const {
  const int v = anm_version_;
  put_bytes(out, "ANM", 3);
  put_u8(out, version_byte(v));
  put_u16(out, 0);
  // The animation count comes before the pattern count, although the pattern records are written
  // first.
  put_u16(out, uint16_t(animations_.size()));
  put_u16(out, 0);
  put_u16(out, uint16_t(patterns_.size()));

  // Four bytes go to the zero word and the cell count, which leaves 28 bytes for the name from
  // version 4 on and 12 before it.
  const size_t pattern_header = v >= 4 ? 32 : 16;
  for (const NamedPattern& p : patterns_) {
    put_u16(out, 0);
    put_u16(out, uint16_t(p.cells.size()));
    put_name(out, p.name, pattern_header - 4);
    for (const BalCell& c : p.cells) {
      // The two oldest versions keep the index in the high byte.
      put_u16(out, v < 2 ? uint16_t(c.bitmap << 8) : c.bitmap);
      // The unused word stands between the bitmap index and x in the file, unlike in BalCell.
      put_i16(out, c.unused);
      put_i16(out, c.x);
      put_i16(out, c.y);
    }
  }
  for (const NamedAnimation& a : animations_) {
    put_u16(out, 0);
    put_u16(out, uint16_t(a.frames.size()));
    put_name(out, a.name, 28);
    for (const BalFrame& f : a.frames) {
      // A frame takes 16 bytes in both forms. The older one keeps only the low byte of command and
      // argument and the first three extra values, and fills the last 6 bytes with zeros.
      if (v >= 3) {
        put_u16(out, f.command);
        put_u16(out, f.argument);
        put_u16(out, f.wait);
        for (uint16_t e : f.extra) put_u16(out, e);
      } else {
        put_u8(out, uint8_t(f.command));
        put_u8(out, uint8_t(f.argument));
        put_u16(out, f.wait);
        for (int i = 0; i < 3; ++i) put_u16(out, f.extra[i]);
        put_zeros(out, 6);
      }
    }
  }
}

void BalWriter::BuildDb0(std::vector<uint8_t>& out) const {
  const size_t start = out.size();
  const uint32_t count = uint32_t(bitmaps_.size());
  const size_t entry_size = db0_version_ == 0 ? 16 : 32;
  put_bytes(out, "DB0", 3);
  put_u8(out, version_byte(db0_version_));
  put_u32(out, 0);
  put_u32(out, count);
  put_u32(out, 0);
  layout_.table = uint32_t(out.size());
  layout_.entry_size = uint32_t(entry_size);
  const size_t table = out.size();
  // The table is reserved before the bitmaps because their offsets are known only as they are
  // appended. The one entry beyond count marks the end of the data.
  put_zeros(out, (count + 1) * entry_size);

  auto write_entry = [&](size_t index, const BalBitmap* b, uint32_t offset) {
    // Worked out anew on each call, since appending bitmaps can reallocate out and would leave a
    // kept pointer dangling.
    uint8_t* e = out.data() + table + index * entry_size;
    if (b) {
      wr_i16(e + 0, b->x);
      wr_i16(e + 2, b->y);
      wr_u16(e + 4, b->present ? 1 : 0);
      wr_u16(e + 10, b->flags);
    }
    wr_u32(e + 12, offset);
  };

  for (size_t i = 0; i < bitmaps_.size(); ++i) {
    const BalBitmap& b = bitmaps_[i];
    const size_t pos = out.size();
    layout_.bitmap.push_back(uint32_t(pos));
    if (b.present) {
      const bool alpha = b.bits == 32;
      const size_t row = alpha ? size_t(b.width) * 4 : size_t(b.width);
      // 8-bit rows are rounded up to a multiple of 4, so a width of 5 gives 8; 32-bit rows are
      // multiples already.
      const size_t stride = alpha ? row : (row + 3) & ~size_t(3);
      const size_t colours = alpha ? b.clr_used : 1024;
      // With the 40-byte info header, pixels start at 14 + 40 + 1024 = 1078 for 8-bit and at 14 +
      // 40 + 12 = 66 for a bitmap made by Alpha.
      const size_t off_bits = kBmpFileHeaderSize + b.info_size + colours;
      const size_t size = off_bits + stride * size_t(b.height);

      put_bytes(out, "BM", 2);
      put_u32(out, uint32_t(size));
      put_u32(out, 0);
      put_u32(out, uint32_t(off_bits));
      put_u32(out, b.info_size);
      put_i32(out, b.width);
      put_i32(out, b.height);
      put_u16(out, 1);
      put_u16(out, uint16_t(b.bits));
      // Compression 3 is BI_BITFIELDS, which announces the colour masks written below; 0 is plain
      // uncompressed data.
      put_u32(out, alpha ? 3 : 0);
      put_u32(out, uint32_t(stride * size_t(b.height)));
      put_u32(out, 0);
      put_u32(out, 0);
      put_u32(out, b.clr_used);
      put_u32(out, 0);
      put_zeros(out, b.info_size > 40 ? b.info_size - 40 : 0);
      if (alpha) {
        std::vector<uint8_t> masks;
        // Red, green and blue masks. Stored little-endian, they match pixel bytes in B, G, R, A
        // order.
        put_u32(masks, 0x00FF0000u);
        put_u32(masks, 0x0000FF00u);
        put_u32(masks, 0x000000FFu);
        masks.resize(colours, 0);
        put_bytes(out, masks.data(), masks.size());
      } else {
        std::vector<uint8_t> table_bytes = b.palette;
        table_bytes.resize(1024, 0);
        put_bytes(out, table_bytes.data(), table_bytes.size());
      }
      // Rows bottom-up, padded to the stride.
      for (int32_t y = b.height - 1; y >= 0; --y) {
        size_t from = size_t(y) * row;
        for (size_t k = 0; k < stride; ++k) {
          size_t at = from + k;
          // Padding and pixels missing from a short vector both become zero, so the size written
          // above holds whatever the vector's length.
          put_u8(out, k < row && at < b.pixels.size() ? b.pixels[at] : 0);
        }
      }
    }
    // Table offsets count from the start of the DB0 section, while those in layout_ count from the
    // start of the file.
    write_entry(i, &b, uint32_t(pos - start));
  }
  layout_.data_end = uint32_t(out.size());
  // With this closing offset, the length of every bitmap is the next entry's offset minus its own,
  // which is 0 for an absent one.
  write_entry(count, nullptr, uint32_t(out.size() - start));
}

std::vector<uint8_t> BalWriter::Build() const {
  layout_ = Layout{};
  std::vector<uint8_t> out(kBalHeaderSize, 0);
  std::copy_n("BAL0", 4, out.begin());
  if (anm_) {
    layout_.anm = uint32_t(out.size());
    BuildAnm(out);
  }
  if (db0_) {
    layout_.db0 = uint32_t(out.size());
    BuildDb0(out);
  }
  // Zero still stands here for a section that was left out; an ANM section always starts at 32.
  wr_u32(out.data() + 8, layout_.anm);
  wr_u32(out.data() + 16, layout_.db0);
  return out;
}

}  // namespace tools
