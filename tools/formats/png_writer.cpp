/*
 * Writes a bottom-up BGR picture to a PNG file through libpng. WritePng checks the arguments and
 * owns the file and the row buffer, while write_rows converts and writes one row at a time. If
 * either the encoding or the closing fails, the file is removed.
 */
#include "tools/formats/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace tools {

namespace {

// libpng reports errors by longjmp, so this part holds no object with a destructor.
bool write_rows(FILE* f, const uint8_t* pixels, int width, int height, int stride, int bpp, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here with a nonzero value, so this branch cleans
  // up for them too.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // PNG wants the top row first: with height 3, y = 0 reads stored row 2.
    const uint8_t* s = pixels + size_t(height - 1 - y) * size_t(stride);
    for (int x = 0; x < width; ++x, s += bpp) {
      row[x * 3 + 0] = s[2];
      row[x * 3 + 1] = s[1];
      row[x * 3 + 2] = s[0];
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height, int stride, int bytes_per_pixel) {
  if (pixels == nullptr || width <= 0 || height <= 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4) ||
      stride < width * bytes_per_pixel)
    return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<png_byte> row(size_t(width) * 3);
  const bool ok = write_rows(f, pixels, width, height, stride, bytes_per_pixel, row.data());
  // Closing writes out buffered data, so it can fail even when every row was accepted.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace tools
