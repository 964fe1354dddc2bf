/*
 * Compresses a picture in memory by feeding libjpeg one row at a time. Grey and colour rows are
 * copied as they are, while CMYK rows are widened from three bytes per pixel to four.
 */
#include "tools/formats/jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace tools {

std::vector<uint8_t> EncodeJpeg(const uint8_t* rgb, int width, int height, const JpegOptions& options) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("JPEG size must be positive");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  // Starting from a null buffer, libjpeg allocates and grows the output itself; it belongs to this
  // function and is released with free below.
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  // Describes the caller's pixels, so it stays 3 for CMYK although libjpeg is given 4 components.
  const int in_components = options.kind == JpegOptions::kGrey ? 1 : 3;
  cinfo.input_components = options.kind == JpegOptions::kCmyk ? 4 : in_components;
  cinfo.in_color_space = options.kind == JpegOptions::kGrey   ? JCS_GRAYSCALE
                         : options.kind == JpegOptions::kCmyk ? JCS_CMYK
                                                               : JCS_RGB;
  // Needs in_color_space set first, and must precede the settings below because it would overwrite
  // them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&cinfo);
  // The defaults turn this marker off for CMYK.
  cinfo.write_JFIF_header = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(width) * size_t(cinfo.input_components));
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = rgb + size_t(cinfo.next_scanline) * size_t(width) * size_t(in_components);
    if (options.kind == JpegOptions::kCmyk) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) row[size_t(x) * 4 + c] = src[size_t(x) * 3 + c];
        row[size_t(x) * 4 + 3] = 0;
      }
    } else {
      row.assign(src, src + row.size());
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> result(out, out + out_size);
  std::free(out);
  return result;
}

}  // namespace tools
