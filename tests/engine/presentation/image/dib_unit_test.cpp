/*
 * Checks the in-memory picture unit: how Create lays out its rows, header and spare memory, and
 * how clones, scaled copies, the dirty rectangle and the small conversion helpers behave. Rows are
 * padded to multiples of four bytes and stored bottom row first, so pixels are reached through
 * GetRow unless the storage itself is in question. A unit takes its size from the first Create
 * that succeeds, and a drawing surface has to be requested before that.
 */
#include "engine/presentation/image/dib_unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Fills every pixel byte with a value that encodes its position: row from the top, column, lane.
void fill_coordinates(TDIBUnit& u) {
  for (int y = 0; y < u.Height; ++y) {
    uint8_t* row = u.GetRow(y);
    for (int x = 0; x < u.Width; ++x)
      for (int c = 0; c < u.BytesPerPixel; ++c) row[x * u.BytesPerPixel + c] = uint8_t(y * 16 + x * 4 + c);
  }
}

}  // namespace

TEST(DIBUnit, FreshUnitIsEmpty) {
  TDIBUnit u;
  EXPECT_EQ(u.Width, 0);
  EXPECT_EQ(u.Pixels, nullptr);
  EXPECT_EQ(u.DC, nullptr);
  EXPECT_TRUE(u.Dirty.Empty());
  // Empty means a minimum above its maximum. Zeros in all four fields would not do, because the
  // maxima are inclusive and 0 to 0 is a one-pixel box.
  EXPECT_EQ(u.Dirty.MinX, 2000);
  EXPECT_EQ(u.Dirty.MaxX, 0);
  EXPECT_EQ(u.GetRow(0), nullptr);
  EXPECT_FALSE(u.HasAlpha);
}

TEST(DIBUnit, CreateTable) {
  struct Case {
    int w, h, bits;
    // The stride is the row's pixel bytes rounded up to a multiple of four: 10 pixels of 3 bytes
    // make 30, stored as 32, and 5 of 2 bytes make 10, stored as 12.
    int bpp, stride, extra, bitcount;
    uint32_t compression, clr_used;
    bool alpha;
  } cases[] = {
      {10, 3, 24, 3, 32, 0, 24, BI_RGB, 0, false},
      {10, 3, 12, 3, 32, 0, 24, BI_RGB, 0, false},  // any other depth is 24-bit
      {10, 3, 32, 4, 40, 1, 32, BI_BITFIELDS, 12, true},
      {5, 2, 8, 1, 8, 0, 8, BI_RGB, 0, false},
      {5, 2, 16, 2, 12, 0, 16, BI_RGB, 0, false},
      {1, 1, 24, 3, 4, 0, 24, BI_RGB, 0, false},
      {800, 600, 24, 3, 2400, 0, 24, BI_RGB, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "x" << c.bits);
    TDIBUnit u;
    u.Create(c.w, c.h, c.bits);
    EXPECT_EQ(u.Width, c.w);
    EXPECT_EQ(u.Height, c.h);
    EXPECT_EQ(u.BytesPerPixel, c.bpp);
    EXPECT_EQ(u.Stride, c.stride);
    EXPECT_EQ(u.ExtraStep, c.extra);
    EXPECT_EQ(u.HasAlpha, c.alpha);
    EXPECT_EQ(u.Info.biSize, 40u);
    EXPECT_EQ(u.Info.biWidth, c.w);
    EXPECT_EQ(u.Info.biHeight, c.h);
    EXPECT_EQ(u.Info.biPlanes, 1);
    EXPECT_EQ(u.GetBitCount(), c.bitcount);
    EXPECT_EQ(u.Info.biCompression, c.compression);
    EXPECT_EQ(u.Info.biClrUsed, c.clr_used);
    EXPECT_EQ(u.Info.biSizeImage, uint32_t(c.stride * c.h));
    // Created units keep one spare row after the pixels, and start zeroed.
    EXPECT_EQ(u.MemorySize, size_t((c.h + 1) * c.stride));
    for (size_t i = 0; i < u.MemorySize; ++i) ASSERT_EQ(u.Pixels[i], 0) << i;
    EXPECT_EQ(u.GetBitmapInfo()->bmiHeader.biWidth, c.w);
    if (c.bits == 32) {
      const uint8_t* m = reinterpret_cast<const uint8_t*>(u.Colors);
      // The BI_BITFIELDS masks for red, green and blue, low byte first: 0x00FF0000, 0x0000FF00,
      // 0x000000FF. They sit where a palette would.
      const uint8_t expected[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
      EXPECT_EQ(std::memcmp(m, expected, 12), 0);
    }
  }
}

// A size of 0 or less makes nothing, with or without a section: the unit stays empty and a
// later Create with a real size still works.
TEST(DIBUnit, CreateWithoutASizeLeavesTheUnitEmpty) {
  const int sizes[][2] = {{0, 5}, {5, 0}, {0, 0}, {-1, 5}, {5, -3}, {-800, -600}};
  for (bool section : {false, true}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1] << (section ? " with a section" : ""));
      TDIBUnit u;
      u.SetUseDIBSection(section);
      u.Create(size[0], size[1], 24);
      EXPECT_EQ(u.Width, 0);
      EXPECT_EQ(u.Height, 0);
      EXPECT_EQ(u.Pixels, nullptr);
      EXPECT_EQ(u.MemorySize, 0u);
      EXPECT_EQ(u.DC, nullptr);
      EXPECT_EQ(u.GetRow(0), nullptr);
      u.Create(3, 2, 24);
      EXPECT_EQ(u.Width, 3);
      EXPECT_NE(u.Pixels, nullptr);
      // The section request outlives the refused Create, so the retry still gets its surface.
      EXPECT_EQ(u.DC != nullptr, section);
    }
  }
}

TEST(DIBUnit, SecondCreateAndLateSectionRequestChangeNothing) {
  TDIBUnit u;
  u.Create(4, 4, 24);
  uint8_t* pixels = u.Pixels;
  u.Create(8, 8, 32);
  EXPECT_EQ(u.Width, 4);
  EXPECT_EQ(u.BytesPerPixel, 3);
  EXPECT_EQ(u.Pixels, pixels);
  // The request is ignored once pixels exist: the flag stays off, and callers that need a surface
  // must ask before Create.
  u.SetUseDIBSection(true);
  EXPECT_FALSE(u.UseDIBSection);
  EXPECT_EQ(u.DC, nullptr);
}

TEST(DIBUnit, SectionUnitsGetASurfaceOverTheirPixels) {
  TDIBUnit u;
  u.SetUseDIBSection(true);
  u.Create(6, 5, 24);
  ASSERT_NE(u.DC, nullptr);
  EXPECT_EQ(u.Memory, nullptr);
  EXPECT_EQ(u.DC->pixels, u.Pixels);
  EXPECT_EQ(u.DC->stride, u.Stride);
  EXPECT_EQ(u.DC->Row(0), u.GetRow(0));
  // The clone also gets a surface, but over its own pixels; sharing them would let drawing on one
  // unit change the other.
  std::unique_ptr<TDIBUnit> c(u.Clone());
  ASSERT_NE(c->DC, nullptr);
  EXPECT_NE(c->Pixels, u.Pixels);
  EXPECT_EQ(c->DC->pixels, c->Pixels);
}

TEST(DIBUnit, RowsAreBottomUp) {
  TDIBUnit u;
  u.Create(3, 4, 24);
  EXPECT_EQ(u.GetRow(3), u.Pixels);  // the bottom row is stored first
  // Row y starts at (Height - 1 - y) * Stride, here 3 * 12 = 36 bytes in. Rows outside the picture
  // are clamped to the nearest one, so -5 gives the top row and 1000 the bottom.
  EXPECT_EQ(u.GetRow(0), u.Pixels + 3 * u.Stride);
  EXPECT_EQ(u.GetRow(-5), u.GetRow(0));
  EXPECT_EQ(u.GetRow(4), u.GetRow(3));
  EXPECT_EQ(u.GetRow(1000), u.Pixels);
}

TEST(DIBUnit, DirtyRectangle) {
  TDIBUnit u;
  u.AddDirtyBox(10, 20, 1, 1);
  EXPECT_EQ(u.Dirty.MinX, 10);
  EXPECT_EQ(u.Dirty.MaxX, 10);
  EXPECT_EQ(u.Dirty.MinY, 20);
  EXPECT_EQ(u.Dirty.MaxY, 20);
  EXPECT_FALSE(u.Dirty.Empty());
  // A box is given by position and size, so its last column is 5 + 10 - 1 = 14 and its last row 30
  // + 5 - 1 = 34.
  u.AddDirtyBox(5, 30, 10, 5);
  EXPECT_EQ(u.Dirty.MinX, 5);
  EXPECT_EQ(u.Dirty.MaxX, 14);
  EXPECT_EQ(u.Dirty.MinY, 20);
  EXPECT_EQ(u.Dirty.MaxY, 34);
  // A rectangle is given by its inclusive corners instead. The result is the union, which is why
  // MaxY stays 34 although this one ends at row 2.
  u.AddDirtyRect(-3, 0, 100, 2);
  EXPECT_EQ(u.Dirty.MinX, -3);
  EXPECT_EQ(u.Dirty.MinY, 0);
  EXPECT_EQ(u.Dirty.MaxX, 100);
  EXPECT_EQ(u.Dirty.MaxY, 34);
  u.ResetDirty();
  EXPECT_TRUE(u.Dirty.Empty());
  EXPECT_EQ(u.Dirty.MinY, 2000);
}

TEST(DIBUnit, CloneCopiesPixelsFormatAndPositionButNotNames) {
  TDIBUnit u;
  u.Create(7, 5, 32);
  fill_coordinates(u);
  u.X = -4;
  u.Y = 9;
  u.Name = "PIC0";
  u.FileName = "x\\y";
  u.AddDirtyBox(1, 1, 2, 2);
  std::unique_ptr<TDIBUnit> c(u.Clone());
  EXPECT_EQ(c->Width, 7);
  EXPECT_EQ(c->Height, 5);
  EXPECT_EQ(c->Stride, u.Stride);
  EXPECT_EQ(c->ExtraStep, 1);
  EXPECT_TRUE(c->HasAlpha);
  EXPECT_EQ(c->X, -4);
  EXPECT_EQ(c->Y, 9);
  EXPECT_TRUE(c->Name.empty());
  EXPECT_TRUE(c->FileName.empty());
  EXPECT_TRUE(c->Dirty.Empty());
  EXPECT_EQ(std::memcmp(&c->Info, &u.Info, sizeof(BITMAPINFOHEADER)), 0);
  EXPECT_EQ(std::memcmp(c->Colors, u.Colors, sizeof(u.Colors)), 0);
  EXPECT_NE(c->Pixels, u.Pixels);
  EXPECT_EQ(std::memcmp(c->Pixels, u.Pixels, size_t(u.Stride * u.Height)), 0);
  EXPECT_EQ(c->MemorySize, size_t(6 * u.Stride));
}

TEST(DIBUnit, ScaledCopyIsNearestNeighbour) {
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {{5, 4, 5, 4}, {3, 2, 6, 4}, {8, 6, 3, 2}, {7, 3, 10, 7}, {1, 1, 4, 3}, {4, 4, 1, 1}};
  for (int bits : {8, 24, 32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << bits << ": " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
      TDIBUnit u;
      u.Create(c.sw, c.sh, bits);
      fill_coordinates(u);
      u.X = 3;
      std::unique_ptr<TDIBUnit> s(u.CreateScaled(c.dw, c.dh));
      ASSERT_EQ(s->Width, c.dw);
      ASSERT_EQ(s->Height, c.dh);
      EXPECT_EQ(s->Stride, (c.dw * u.BytesPerPixel + 3) & ~3);
      EXPECT_EQ(s->Info.biWidth, c.dw);
      EXPECT_EQ(s->Info.biSizeImage, uint32_t(s->Stride * c.dh));
      EXPECT_EQ(s->X, 3);
      for (int y = 0; y < c.dh; ++y) {
        for (int x = 0; x < c.dw; ++x) {
          // The source index is rounded down: going from 8 columns to 3 picks 0, 2 and 5, and
          // going from 3 to 6 uses each column twice.
          int sy = y * c.sh / c.dh, sx = x * c.sw / c.dw;
          const uint8_t* want = u.GetRow(sy) + sx * u.BytesPerPixel;
          const uint8_t* got = s->GetRow(y) + x * u.BytesPerPixel;
          ASSERT_EQ(std::memcmp(want, got, size_t(u.BytesPerPixel)), 0) << x << "," << y;
        }
      }
    }
  }
}

TEST(DIBUnit, ClearZeroesThePixels) {
  TDIBUnit u;
  u.Create(3, 3, 24);
  fill_coordinates(u);
  u.Clear();
  for (int i = 0; i < u.Stride * u.Height; ++i) ASSERT_EQ(u.Pixels[i], 0);
}

TEST(DIBUnit, ToFixed16TruncatesTowardZero) {
  struct Case {
    double in;
    // 1.9 / 65536 scales to 1.9 and becomes 1; its negative becomes -1, where rounding down would
    // give -2.
    int32_t out;
  } cases[] = {{1.0, 65536}, {-1.0, -65536}, {0.5, 32768}, {1.0 / 65536 * 1.9, 1}, {-1.0 / 65536 * 1.9, -1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToFixed16(c.in), c.out);
  }
}

TEST(DIBUnit, InfoHeaderRoundTripsThroughItsFileForm) {
  // The negative width shows that signs survive: -3 is stored low byte first, so byte 4 is 0xFD.
  // Bytes 14 and 32 start the bit count and biClrUsed.
  BITMAPINFOHEADER h{40, -3, 7, 1, 24, 0, 99, 1, 2, 16, 0};
  uint8_t raw[40];
  WriteBitmapInfoHeader(h, raw);
  EXPECT_EQ(raw[4], 0xFD);
  EXPECT_EQ(raw[14], 24);
  EXPECT_EQ(raw[32], 16);
  BITMAPINFOHEADER back = ReadBitmapInfoHeader(raw);
  EXPECT_EQ(std::memcmp(&back, &h, 40), 0);
}
