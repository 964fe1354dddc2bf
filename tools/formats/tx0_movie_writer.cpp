/*
 * Gathers compressed frames and lays them out behind a fixed header. Frame turns top-down indexes
 * into padded bottom-up rows and passes them to EncodeTX0, Solid goes through Frame, and RawFrame
 * stores its bytes unencoded. Build then appends each stream and fills in its table entry with
 * offset, size and time.
 */
#include "tools/formats/tx0_movie_writer.h"

#include <algorithm>

#include "platform/le.h"
#include "tools/formats/tx0_encoder.h"

namespace tools {

using namespace platform;

Tx0MovieWriter::Tx0MovieWriter(int32_t width, int32_t height) : width_(width), height_(height) {}

Tx0MovieWriter& Tx0MovieWriter::Colour(int index, uint8_t red, uint8_t green, uint8_t blue) {
  // The index wraps to 0..255, so 256 sets entry 0.
  uint8_t* e = palette_ + size_t(index & 255) * 4;
  e[0] = blue, e[1] = green, e[2] = red, e[3] = 0;
  return *this;
}

Tx0MovieWriter& Tx0MovieWriter::Frame(const std::vector<uint8_t>& indexes, int32_t display_time) {
  const int32_t stride = Stride();
  std::vector<uint8_t> rows(size_t(stride) * size_t(height_), 0);
  for (int32_t y = 0; y < height_; ++y) {
    const size_t from = size_t(y) * size_t(width_);
    if (from >= indexes.size()) break;
    const size_t n = std::min(size_t(width_), indexes.size() - from);
    // Copies only the visible width: with width 5 the stride is 8 and the last 3 bytes stay 0.
    // Rows or pixels missing from a short input also stay 0.
    std::copy_n(indexes.begin() + ptrdiff_t(from), n, rows.begin() + ptrdiff_t(size_t(height_ - 1 - y) * size_t(stride)));
  }
  frames_.push_back({EncodeTX0(rows, stride, height_), display_time});
  return *this;
}

Tx0MovieWriter& Tx0MovieWriter::Solid(uint8_t index, int32_t display_time) {
  return Frame(std::vector<uint8_t>(size_t(width_) * size_t(height_), index), display_time);
}

Tx0MovieWriter& Tx0MovieWriter::RawFrame(const std::vector<uint8_t>& stream, int32_t display_time) {
  frames_.push_back({stream, display_time});
  return *this;
}

std::vector<uint8_t> Tx0MovieWriter::Build() const {
  // The frame table ends the header: 1132 + 256 * 16 = 5228, so the first stream starts right
  // behind it.
  std::vector<uint8_t> out(kHeaderSize, 0);
  wr_i32(out.data() + kHdrFrameCount, count_field_ ? *count_field_ : int32_t(frames_.size()));
  wr_i32(out.data() + kHdrWidth, width_);
  wr_i32(out.data() + kHdrHeight, height_);
  std::copy_n(palette_, sizeof palette_, out.begin() + kHdrPalette);
  const size_t n = std::min<size_t>(frames_.size(), kTableEntries);
  for (size_t k = 0; k < n; ++k) {
    const uint32_t at = uint32_t(out.size());
    put_bytes(out, frames_[k].stream.data(), frames_[k].stream.size());
    uint8_t* e = out.data() + kHdrFrameTable + k * kEntrySize;  // after the append moved the bytes
    wr_u32(e + kEntryOffset, at);
    wr_u32(e + kEntrySizeField, uint32_t(frames_[k].stream.size()));
    wr_i32(e + kEntryTime, frames_[k].display_time);
  }
  return out;
}

}  // namespace tools
