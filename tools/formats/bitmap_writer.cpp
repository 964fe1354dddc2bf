/*
 * Keeps a picture in file order, bottom row first with padded rows, and turns it into a raw or a
 * compressed record. Both builds share Header, which needs the length of the stored data, so
 * BuildBC compresses before it asks for the header. Building leaves the stored pixels unchanged,
 * so one writer can produce both kinds.
 */
#include "tools/formats/bitmap_writer.h"

#include <stdexcept>

#include "platform/le.h"
#include "tools/formats/tx0_encoder.h"

namespace tools {

using namespace platform;

BitmapWriter::BitmapWriter(int32_t width, int32_t height, int bits)
    : width_(width), height_(height), bits_(bits), stride_(StrideOf(width, bits)) {
  // Checked before the pixel buffer is sized, since a negative size would turn into a huge count.
  if (width <= 0 || height <= 0) throw std::invalid_argument("picture size must be positive");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) throw std::invalid_argument("bits must be 8, 16, 24 or 32");
  pixels_.assign(size_t(stride_) * size_t(height_), 0);
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      const uint8_t grey = uint8_t(i);
      palette_.insert(palette_.end(), {grey, grey, grey, 0});
    }
  }
}

// Rounds the row up to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a stride
// of 16.
int32_t BitmapWriter::StrideOf(int32_t width, int bits) { return (width * (bits / 8) + 3) & ~3; }

BitmapWriter& BitmapWriter::SetPixel(int32_t x, int32_t y, std::initializer_list<uint8_t> bytes) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_ || bytes.size() != size_t(BytesPerPixel()))
    throw std::out_of_range("pixel outside the picture");
  // Flips y to the bottom-up order: in a picture 3 rows high, y = 0 lands in stored row 2.
  uint8_t* p = pixels_.data() + size_t(height_ - 1 - y) * size_t(stride_) + size_t(x) * BytesPerPixel();
  for (uint8_t b : bytes) *p++ = b;
  return *this;
}

BitmapWriter& BitmapWriter::Position(int16_t x, int16_t y) {
  x_ = x;
  y_ = y;
  return *this;
}

BitmapWriter& BitmapWriter::Palette(const std::vector<uint8_t>& bytes, uint32_t clr_used) {
  palette_ = bytes;
  clr_used_ = clr_used;
  return *this;
}

BitmapWriter& BitmapWriter::InfoSize(uint32_t bytes) {
  if (bytes < 40) throw std::invalid_argument("info header is at least 40 bytes");
  info_size_ = bytes;
  return *this;
}

BitmapWriter& BitmapWriter::Compression(uint32_t compression) {
  compression_ = compression;
  return *this;
}

BitmapWriter& BitmapWriter::FilterBeforeCompress(bool on) {
  filter_ = on;
  return *this;
}

std::vector<uint8_t> BitmapWriter::Header(const char type[2], size_t data_size) const {
  // A default 8-bit picture has its data at 14 + 40 + 1024 = 1078.
  const uint32_t off_bits = uint32_t(kInfo + info_size_ + palette_.size());
  std::vector<uint8_t> out;
  out.push_back(uint8_t(type[0]));
  out.push_back(uint8_t(type[1]));
  put_u32(out, uint32_t(off_bits + data_size));
  put_i16(out, x_);
  put_i16(out, y_);
  put_u32(out, off_bits);
  put_u32(out, info_size_);
  put_i32(out, width_);
  put_i32(out, height_);
  put_u16(out, 1);
  put_u16(out, uint16_t(bits_));
  put_u32(out, compression_);
  // The image size is that of the raw pixels even in a "BC" record, while the file size above
  // counts the compressed stream.
  put_u32(out, uint32_t(pixels_.size()));
  put_i32(out, 0);
  put_i32(out, 0);
  put_u32(out, clr_used_);
  put_u32(out, 0);
  // 54 bytes are written by now and InfoSize refuses less than 40, so this can only add zeros,
  // never cut a field.
  out.resize(kInfo + info_size_, 0);
  out.insert(out.end(), palette_.begin(), palette_.end());
  return out;
}

std::vector<uint8_t> BitmapWriter::BuildBM() const {
  std::vector<uint8_t> out = Header("BM", pixels_.size());
  out.insert(out.end(), pixels_.begin(), pixels_.end());
  return out;
}

std::vector<uint8_t> BitmapWriter::BuildBC() const {
  std::vector<uint8_t> stored = pixels_;
  // Works on the copy. 8-bit pictures skip the filter, whatever the flag says.
  if (filter_ && bits_ >= 16) ApplyLeftDelta(stored.data(), width_, height_, stride_, BytesPerPixel());
  const std::vector<uint8_t> stream = EncodeTX0(stored, stride_, height_);
  std::vector<uint8_t> out = Header("BC", stream.size());
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

void ApplyLeftDelta(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int bytes_per_pixel) {
  for (int32_t y = 0; y < height; ++y) {
    // Differences wrap modulo 256: a lane of 10, 12, 15 becomes 10, 2, 3, and 5 after 250 becomes
    // 11. Adding from left to right, again modulo 256, restores the values.
    uint8_t* row = pixels + size_t(y) * size_t(stride);
    // Right to left, so that every difference is taken against the original left neighbour.
    for (int32_t x = width - 1; x >= 1; --x)
      for (int c = 0; c < bytes_per_pixel; ++c)
        row[x * bytes_per_pixel + c] = uint8_t(row[x * bytes_per_pixel + c] - row[(x - 1) * bytes_per_pixel + c]);
  }
}

}  // namespace tools
