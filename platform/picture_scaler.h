#pragma once
// The game's picture on an output area of another size: where it lands (scaled to fit with
// its aspect kept, centred, the rest left for black bars), how rectangles and points map
// between the two, and a bilinear scaler fast enough to run every frame at full-screen
// sizes. Pixels are 32-bit words 0x00RRGGBB (the window's backing store format).
#include <cstdint>
#include <vector>

#include "platform/presenter.h"

namespace platform {

struct PicturePlacement {
  int32_t picture_width = 0, picture_height = 0;
  int32_t area_width = 0, area_height = 0;
  Rect placed;  // the picture's rectangle in the area

  // The largest size of the picture's aspect that fits, rounded to whole pixels, centred.
  static PicturePlacement Fit(int32_t picture_width, int32_t picture_height, int32_t area_width, int32_t area_height);
  bool Scaled() const { return placed.Width() != picture_width || placed.Height() != picture_height; }
  // The area pixels whose filtered value depends on a picture rectangle: scaled and
  // rounded outwards, one picture pixel wider on each side, clipped to the placed picture.
  Rect ToArea(const Rect& picture_rect) const;
  // A point of the area (fractions allowed) in picture pixels, clamped to the picture;
  // false when the point lies outside the placed picture.
  bool ToPicture(double x, double y, int32_t& px, int32_t& py) const;
};

// Bilinear scaling with pixel centres aligned (as cairo's and most image tools' filters):
// output pixel x samples the picture at (x + 0.5) * sw / dw - 0.5, edges clamped. Weights
// have 8 bits.
class BilinearScaler {
 public:
  // Writes the rectangle rect of the dw x dh scaled picture (rect in output coordinates,
  // clipped to it) into dst, whose pixel (0, 0) is the scaled picture's top-left. Strides
  // are in bytes; rows run top-down.
  void Scale(const uint32_t* src, int32_t sw, int32_t sh, int32_t src_stride, uint32_t* dst, int32_t dw, int32_t dh,
             int32_t dst_stride, Rect rect);

 private:
  struct Axis {
    int32_t from = -1, to = -1;
    std::vector<int32_t> index;   // first of the two source pixels
    std::vector<uint16_t> weight;  // of the second, 0..256
    void Build(int32_t from_size, int32_t to_size);
  };
  Axis x_, y_;
  std::vector<uint32_t> rows_[2];  // horizontally scaled source rows of the current pass
  std::vector<uint64_t> lanes_;    // the weights of the current pass, as the vector kernel reads them
  int32_t row_of_[2] = {-1, -1};
};

// B, G, R rows (24-bit) to 0x00RRGGBB words, count pixels.
void bgr24_to_xrgb32(const uint8_t* src, uint32_t* dst, int32_t count);

}  // namespace platform
