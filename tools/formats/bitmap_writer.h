#pragma once
// Writer of "BM" and "BC" picture records: a Windows bitmap file layout whose two reserved
// words carry the picture's position, with the pixels either raw ("BM") or left-delta
// filtered and TX0-compressed ("BC"). Used by the tests (including malformed records) and by
// the sample game's build.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tools {

class BitmapWriter {
 public:
  // Field offsets of a record, for tests that damage one.
  static constexpr size_t kType = 0, kFileSize = 2, kPosX = 6, kPosY = 8, kOffBits = 10, kInfo = 14;
  static constexpr size_t kInfoSize = kInfo + 0, kInfoWidth = kInfo + 4, kInfoHeight = kInfo + 8,
                          kInfoPlanes = kInfo + 12, kInfoBitCount = kInfo + 14, kInfoCompression = kInfo + 16,
                          kInfoSizeImage = kInfo + 20, kInfoClrUsed = kInfo + 32;

  // bits is 8, 16, 24 or 32; the pixels start zeroed, and an 8-bit picture starts with a
  // 256-entry grey palette.
  BitmapWriter(int32_t width, int32_t height, int bits);

  static int32_t StrideOf(int32_t width, int bits);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Stride() const { return stride_; }
  int BytesPerPixel() const { return bits_ / 8; }

  // Pixel bytes in storage order: Stride x Height, bottom row first.
  std::vector<uint8_t>& Pixels() { return pixels_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // The bytes of pixel (x, y), y counted from the top, in file order (B, G, R, A).
  BitmapWriter& SetPixel(int32_t x, int32_t y, std::initializer_list<uint8_t> bytes);

  BitmapWriter& Position(int16_t x, int16_t y);
  // Colour table bytes (4 per entry), written as given, and the biClrUsed value.
  BitmapWriter& Palette(const std::vector<uint8_t>& bytes, uint32_t clr_used);
  // An info header longer than 40 bytes; the extra bytes are zeros.
  BitmapWriter& InfoSize(uint32_t bytes);
  BitmapWriter& Compression(uint32_t compression);
  // "BC" only: with false, the pixel bytes are compressed as given, without the filter.
  BitmapWriter& FilterBeforeCompress(bool on);

  std::vector<uint8_t> BuildBM() const;
  std::vector<uint8_t> BuildBC() const;

 private:
  std::vector<uint8_t> Header(const char type[2], size_t data_size) const;

  int32_t width_, height_;
  int bits_;
  int32_t stride_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> palette_;
  uint32_t clr_used_ = 0;
  uint32_t info_size_ = 40;
  uint32_t compression_ = 0;
  int16_t x_ = 0, y_ = 0;
  bool filter_ = true;
};

// The left-delta filter of "BC" pictures: every pixel of a row becomes its difference from
// the pixel on its left, byte lane by byte lane; the first pixel of a row and the row's
// padding stay as they are.
void ApplyLeftDelta(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int bytes_per_pixel);

}  // namespace tools
