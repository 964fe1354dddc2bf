#pragma once
// JPEG pictures, decoded in memory into the pixel layout of a 24-bit unit: rows of B, G, R
// bytes with a 4-byte aligned stride, the picture's last line stored first.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct JpegPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  std::unique_ptr<uint8_t[]> Pixels;  // Stride x Height bytes plus the requested slack, zeroed
  size_t Size = 0;
};

// Decodes size bytes at data. False for a corrupt, truncated or unsupported (CMYK) picture,
// or one wider or higher than max_side; out is then left empty. Decoder errors and warnings
// never reach the process: they only make the picture fail.
bool DecodeJpegPicture(const uint8_t* data, size_t size, int32_t max_side, size_t slack, JpegPicture& out);

}  // namespace platform
