#pragma once
// Colours of the screen unit's pixels, for tests that check what was drawn where.
#include <cstdint>
#include <ostream>

#include "engine/presentation/compositor/dib_box.h"

namespace shell_test {

struct Colour {
  uint8_t b, g, r;
  bool operator==(const Colour&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Colour& c) {
  return os << "(" << int(c.b) << ", " << int(c.g) << ", " << int(c.r) << ")";
}

// Pixel (x, y) of the 24-bit screen, counted from the top.
inline Colour screen_pixel(const TDIBBox& box, int32_t x, int32_t y) {
  const uint8_t* p = box.Screen->GetRow(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

}  // namespace shell_test
