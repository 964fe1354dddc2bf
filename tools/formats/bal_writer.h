#pragma once
// Writer of "BAL0" sprite files: an "ANM" section of patterns and animations and a "DB0"
// section of cell bitmaps, in any of their versions. Used by the tests (including damaged
// files, through the offsets of LastLayout) and by the sample game's build.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct BalCell {
  uint16_t bitmap = 0;  // index into the bitmap table
  int16_t x = 0;
  int16_t y = 0;
  int16_t unused = 0;
};

struct BalFrame {
  uint16_t command = 0;
  uint16_t argument = 0;
  uint16_t wait = 0;
  uint16_t extra[5] = {};  // the fourth to eighth values
};

inline BalFrame bal_frame(uint16_t command, uint16_t argument, uint16_t wait) {
  BalFrame f;
  f.command = command;
  f.argument = argument;
  f.wait = wait;
  return f;
}

// Frame commands of the animation programs.
enum BalCommand : uint16_t {
  kBalStop = 0,
  kBalShowCell = 1,
  kBalShowPattern = 2,
  kBalJump = 3,
  kBalHold = 4,
  kBalEraseWait = 5,
  kBalRandomWait = 6,
  kBalErase = 7,
};

// One entry of the bitmap table.
struct BalBitmap {
  bool present = true;  // false: an entry without a bitmap
  int16_t x = 0;        // offset of the bitmap from the cell position
  int16_t y = 0;
  uint16_t flags = 0;   // 0x30: opaque 8-bit cell
  int bits = 8;         // 8 or 32 (others are written as 8-bit data)
  int32_t width = 0;
  int32_t height = 0;
  uint32_t info_size = 40;  // biSize; bytes past 40 are zero
  uint32_t clr_used = 0;    // biClrUsed as written; 8-bit cells always carry 1024 table bytes,
                            // 32-bit cells carry clr_used bytes of masks
  std::vector<uint8_t> palette;  // 8-bit: up to 1024 bytes (B, G, R, 0 per entry)
  std::vector<uint8_t> pixels;   // top row first, unpadded: width bytes (8-bit) or
                                 // width * 4 bytes B, G, R, A (32-bit) per row

  static BalBitmap Indexed(int32_t w, int32_t h, std::vector<uint8_t> indexes, std::vector<uint8_t> palette);
  static BalBitmap Alpha(int32_t w, int32_t h, std::vector<uint8_t> bgra);
  static BalBitmap None();
};

class BalWriter {
 public:
  BalWriter& AnmVersion(int v) {
    anm_version_ = v;
    return *this;
  }
  BalWriter& Db0Version(int v) {
    db0_version_ = v;
    return *this;
  }
  BalWriter& Pattern(const std::string& name, const std::vector<BalCell>& cells);
  BalWriter& Animation(const std::string& name, const std::vector<BalFrame>& frames);
  BalWriter& Bitmap(const BalBitmap& bitmap);
  // Leaves out a section: its header offset is then 0, where the "BAL0" magic stands.
  BalWriter& WithoutAnm() {
    anm_ = false;
    return *this;
  }
  BalWriter& WithoutDb0() {
    db0_ = false;
    return *this;
  }

  std::vector<uint8_t> Build() const;

  // Offsets inside the last Build (from the file's first byte), for tests that damage it.
  struct Layout {
    uint32_t anm = 0;
    uint32_t db0 = 0;
    uint32_t table = 0;                 // first entry of the bitmap table
    uint32_t entry_size = 0;            // 16 or 32
    std::vector<uint32_t> bitmap;       // start of each bitmap (its 14-byte file header)
    uint32_t data_end = 0;              // end of the bitmap data
  };
  const Layout& LastLayout() const { return layout_; }

 private:
  struct NamedPattern {
    std::string name;
    std::vector<BalCell> cells;
  };
  struct NamedAnimation {
    std::string name;
    std::vector<BalFrame> frames;
  };
  void BuildAnm(std::vector<uint8_t>& out) const;
  void BuildDb0(std::vector<uint8_t>& out) const;

  int anm_version_ = 4;
  int db0_version_ = 1;
  bool anm_ = true;
  bool db0_ = true;
  std::vector<NamedPattern> patterns_;
  std::vector<NamedAnimation> animations_;
  std::vector<BalBitmap> bitmaps_;
  mutable Layout layout_;
};

}  // namespace tools
