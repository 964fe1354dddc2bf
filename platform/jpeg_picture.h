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

// What a picture may claim before anything is allocated for it.
struct JpegLimits {
  int32_t max_side = 0;
  int64_t max_pixels = 0;  // width x height
};

// Decodes size bytes at data. False for a picture that the decoder refuses (a corrupt
// header, an unsupported format such as CMYK) or that claims more than the limits allow;
// out is then left empty. A warning (stray bytes before a marker, data cut short) does not
// stop the decoding, as with the library's defaults: the picture is kept as decoded and
// its first warning is logged. Decoder messages never reach the process otherwise.
bool DecodeJpegPicture(const uint8_t* data, size_t size, const JpegLimits& limits, size_t slack, JpegPicture& out);

}  // namespace platform
