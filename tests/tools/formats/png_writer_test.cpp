/*
 * Writes tiny pictures with WritePng and reads them back through libpng to check row order,
 * channel order and padding. Each pixel's blue and green hold its own x and y, so a swapped row,
 * column or channel shows up as a wrong value. Input that cannot be written has to return false.
 */
#include "tools/formats/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// RGB bytes of a PNG file, top row first; empty when it cannot be read.
std::vector<uint8_t> read_rgb(const std::string& path, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE works from the format, so the format is set before the buffer is sized.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *w = int(image.width);
  *h = int(image.height);
  return rgb;
}

}  // namespace

TEST(PngWriter, WritesDibRowsTopFirstInRgb) {
  testing_support::TempDir dir;
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    // 3 × 2, rows bottom-up with a padded stride: pixel (x, y) = blue x, green y, red 9.
    const int stride = 16;
    // Rows use 9 or 12 of their 16 bytes; the 0xEE left in the padding would show up if it were
    // copied.
    std::vector<uint8_t> pixels(size_t(stride) * 2, 0xEE);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // Row y = 0 is the top, so it goes to the second stored row, at byte 16.
        uint8_t* p = pixels.data() + size_t(1 - y) * stride + size_t(x) * bpp;
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 9;
      }
    const std::string path = dir.File("p" + std::to_string(bpp) + ".png");
    ASSERT_TRUE(tools::WritePng(path, pixels.data(), 3, 2, stride, bpp));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb = read_rgb(path, &w, &h);
    // 2 rows × 3 pixels × 3 bytes; an unreadable file gives 0 and stops here, before the indexing
    // below.
    ASSERT_EQ(rgb.size(), size_t(18));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const uint8_t* q = rgb.data() + (y * 3 + x) * 3;
        EXPECT_EQ(q[0], 9);
        EXPECT_EQ(q[1], y);
        EXPECT_EQ(q[2], x);
      }
  }
}

TEST(PngWriter, RefusesWhatItCannotWrite) {
  testing_support::TempDir dir;
  const uint8_t pixels[12] = {};
  EXPECT_FALSE(tools::WritePng(dir.File("missing/dir/x.png"), pixels, 1, 1, 4, 3));
  EXPECT_FALSE(tools::WritePng(dir.File("a.png"), pixels, 2, 1, 4, 3));  // stride short of a row
  EXPECT_FALSE(tools::WritePng(dir.File("b.png"), pixels, 1, 1, 4, 1));
  EXPECT_FALSE(tools::WritePng(dir.File("c.png"), nullptr, 1, 1, 4, 3));
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.png")));
}
