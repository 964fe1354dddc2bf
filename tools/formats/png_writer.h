#pragma once
// Writes pictures as PNG files for people to look at: test output and frame dumps.
#include <cstdint>
#include <string>

namespace tools {

// Pixels of 3 or 4 bytes in blue, green, red order (a fourth byte is dropped), rows
// bottom-up with the given stride, as in a DIB. Written as 8-bit RGB. False, leaving no
// file, when the file cannot be written or the arguments describe no picture.
bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height, int stride, int bytes_per_pixel);

}  // namespace tools
