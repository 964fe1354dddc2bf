// PNG reading through libpng's simplified interface.
#include "tools/formats/png_reader.h"

#include <png.h>

#include <cstring>

namespace tools {

bool ReadPng(const std::string& path, RgbPicture& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Checked before the pixel buffer is allocated, in 64 bits so the product cannot wrap. Leaving
  // here needs an explicit free, since the image still holds its read state.
  if (uint64_t(image.width) * image.height > (uint64_t(1) << 28)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  // Releases the read state itself, even on failure; out is untouched until it succeeds.
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) return false;
  out.width = int32_t(image.width);
  out.height = int32_t(image.height);
  out.rgb = std::move(rgb);
  return true;
}

}  // namespace tools
