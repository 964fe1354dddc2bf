#pragma once
// Writer of TX0 movies: the palettised animations that the scenario plays from the data
// archive. A 5228-byte header (frame count, frame size, a 256-entry palette and a table of
// 256 frame entries), then each frame as one TX0 stream of 8-bit palette indexes, bottom
// row first, rows padded to a multiple of 4 bytes. Used by the tests, the fuzz seeds and the
// sample game's build.
#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

class Tx0MovieWriter {
 public:
  static constexpr uint32_t kHeaderSize = 5228;
  static constexpr uint32_t kHdrFrameCount = 8, kHdrWidth = 68, kHdrHeight = 72, kHdrPalette = 108,
                            kHdrFrameTable = 1132;
  static constexpr uint32_t kTableEntries = 256, kEntrySize = 16;
  static constexpr uint32_t kEntryOffset = 0, kEntrySizeField = 4, kEntryTime = 8;
  static constexpr uint8_t kTransparent = 255;

  Tx0MovieWriter(int32_t width, int32_t height);

  // Palette entry index := (red, green, blue); every entry is black until set.
  Tx0MovieWriter& Colour(int index, uint8_t red, uint8_t green, uint8_t blue);
  // A frame of width x height indexes, top row first, shown for display_time frames of 33 ms.
  Tx0MovieWriter& Frame(const std::vector<uint8_t>& indexes, int32_t display_time);
  // A frame of one index everywhere.
  Tx0MovieWriter& Solid(uint8_t index, int32_t display_time);
  // A frame whose stored bytes are given as they are (damaged or foreign streams).
  Tx0MovieWriter& RawFrame(const std::vector<uint8_t>& stream, int32_t display_time);
  // The frame-count field; the number of frames by default.
  Tx0MovieWriter& FrameCountField(int32_t n) {
    count_field_ = n;
    return *this;
  }

  int32_t Stride() const { return (width_ + 3) & ~3; }
  // The movie's bytes; frames past the table's 256 entries are left out.
  std::vector<uint8_t> Build() const;

 private:
  struct Stored {
    std::vector<uint8_t> stream;
    int32_t display_time;
  };
  int32_t width_, height_;
  uint8_t palette_[1024] = {};
  std::vector<Stored> frames_;
  std::optional<int32_t> count_field_;
};

}  // namespace tools
