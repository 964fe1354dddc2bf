/*
 * Encodes a flat 8 × 8 RGB block in colour, grey and CMYK and checks that each result opens with
 * FF D8 and has JFIF at byte 6.
 */
#include "tools/formats/jpeg_writer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(JpegWriter, EveryKindCarriesTheJfifMarker) {
  const std::vector<uint8_t> rgb(8 * 8 * 3, 128);
  for (auto kind : {tools::JpegOptions::kColour, tools::JpegOptions::kGrey, tools::JpegOptions::kCmyk}) {
    tools::JpegOptions options;
    options.kind = kind;
    const std::vector<uint8_t> jpeg = tools::EncodeJpeg(rgb.data(), 8, 8, options);
    ASSERT_GT(jpeg.size(), 10u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(std::memcmp(&jpeg[6], "JFIF", 4), 0) << kind;
  }
}
