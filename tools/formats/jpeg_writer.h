#pragma once
// JPEG compression through libjpeg, for the tests' and the sample game's pictures.
#include <cstdint>
#include <vector>

namespace tools {

struct JpegOptions {
  int quality = 90;
  bool progressive = false;
  enum Kind { kColour, kGrey, kCmyk } kind = kColour;
};

// rgb holds width x height pixels, top line first: 3 bytes R, G, B per pixel (kColour and
// kCmyk, whose C, M, Y come from R, G, B and K is 0) or 1 byte (kGrey). The file always
// carries the JFIF marker, even for CMYK, so that readers that look for it take it as JPEG.
std::vector<uint8_t> EncodeJpeg(const uint8_t* rgb, int width, int height, const JpegOptions& options = {});

}  // namespace tools
