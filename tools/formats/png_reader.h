#pragma once
// Reads PNG files back as 8-bit RGB, for tests that check the pictures a tool wrote.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width × height × 3, top row first
  // Pixel (x, y), y counted from the top: red, green, blue.
  const uint8_t* At(int32_t x, int32_t y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// path is a native path. Any PNG, alpha composed over black. False for a file that is
// missing, damaged or larger than 2^28 pixels.
bool ReadPng(const std::string& path, RgbPicture& out);

}  // namespace tools
