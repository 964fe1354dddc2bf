#pragma once
// A drawing surface over pixel memory that belongs to someone else: the stand-in for a
// memory device context with a DIB section selected into it. Rows are bottom-up, as in a
// DIB; drawing services (text output) take one of these.
#include <cstdint>

namespace platform {

struct Surface {
  uint8_t* pixels = nullptr;  // first byte of the bottom row
  int width = 0;
  int height = 0;
  int stride = 0;
  int bits_per_pixel = 0;

  // Row y counted from the top.
  uint8_t* Row(int y) const { return pixels + intptr_t(height - 1 - y) * stride; }
};

}  // namespace platform
