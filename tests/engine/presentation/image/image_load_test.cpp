/*
 * Feeds picture records to TDIBUnit's loaders and checks the pixels, the header, the memory size
 * and where the file handle ends up. The writer and encoders build sound records in memory, the
 * tests alter bytes or lengths, and PictureFile puts the result on disk. Three kinds share the
 * entry points: plain BM, compressed BC, and JPEG, which is known by JFIF at offset 6 and needs
 * its size from the caller. Refused headers and undecodable JPEGs leave the unit as it was, while
 * a BC record with a sound header and a bad stream gives a black picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "engine/presentation/image/dib_unit.h"
#include "platform/file.h"
#include "platform/le.h"
#include "platform/testing/recording_log.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/jpeg_writer.h"
#include "tools/formats/tx0_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tools::BitmapWriter;

// A file holding the given bytes, open for reading.
class PictureFile {
 public:
  // length: the file's length, when larger than the bytes (the rest reads as zeros).
  explicit PictureFile(const Bytes& bytes, uint64_t length = 0) {
    dir_.Write("picture", bytes);
    // Growing the file adds the zeros without building them in memory, which the pixel limit cases
    // need for 16 MB of pixels. A length of 0 leaves the file as written.
    if (length > bytes.size()) std::filesystem::resize_file(dir_.File("picture"), length);
    handle = platform::file_open_read(dir_.File("picture"));
    EXPECT_GE(handle, 0);
  }
  // Members are destroyed after this body, so the file is closed before its directory object goes.
  // After a closing load the handle is already -1 here.
  ~PictureFile() { platform::file_close(handle); }
  int64_t Tell() const { return platform::file_tell(handle); }

  int handle = -1;

 private:
  testing_support::TempDir dir_;
};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void fill_random(Bytes& bytes, uint32_t seed) {
  // A fixed seed gives the same bytes on each run. Row padding is filled as well, so a load that
  // drops or clears it is noticed.
  std::mt19937 rng(seed);
  for (uint8_t& b : bytes) b = uint8_t(rng());
}

// A unit that already holds a small picture, to show that a failed load leaves it alone.
void preload(TDIBUnit& u) {
  u.Create(2, 2, 24);
  for (int i = 0; i < u.Stride * u.Height; ++i) u.Pixels[i] = uint8_t(0x30 + i);
  u.X = 5;
  u.Y = 7;
  std::memset(u.Colors, 0xA5, sizeof(u.Colors));
}

void expect_preloaded(const TDIBUnit& u) {
  EXPECT_EQ(u.Width, 2);
  EXPECT_EQ(u.Height, 2);
  EXPECT_EQ(u.BytesPerPixel, 3);
  EXPECT_EQ(u.X, 5);
  EXPECT_EQ(u.Y, 7);
  EXPECT_EQ(u.GetBitCount(), 24);
  ASSERT_NE(u.Pixels, nullptr);
  for (int i = 0; i < u.Stride * u.Height; ++i) ASSERT_EQ(u.Pixels[i], uint8_t(0x30 + i)) << i;
}

bool all_zero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

size_t off_bits(const Bytes& record) { return platform::rd_u32(&record[BitmapWriter::kOffBits]); }

// width x height pixels, top line first, R, G, B: the upper half one colour, the lower half another.
Bytes two_colour_rgb(int width, int height, const uint8_t top[3], const uint8_t bottom[3], int channels = 3) {
  Bytes rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) rgb.push_back(y < height / 2 ? top[c] : bottom[c]);
  return rgb;
}

// The colours come as R, G, B and the pixels as B, G, R, so lanes 0 and 2 swap. JPEG is lossy,
// hence a tolerance.
void expect_near_bgr(const uint8_t* px, const uint8_t rgb[3], int tolerance) {
  EXPECT_NEAR(px[0], rgb[2], tolerance);
  EXPECT_NEAR(px[1], rgb[1], tolerance);
  EXPECT_NEAR(px[2], rgb[0], tolerance);
}

// Offset of a JPEG's frame header marker (baseline SOF0); 0 when there is none.
size_t sof_of(const Bytes& jpeg) {
  // Starts behind the two bytes of the start marker, which leaves 0 free to mean not found. The
  // compressed scan cannot give a false match, since a 0xFF there is followed by a stuffed 0 or a
  // restart marker.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
  return 0;
}

// The frame header's claimed size (big-endian height at +5, width at +7).
Bytes with_jpeg_size(Bytes jpeg, uint16_t width, uint16_t height) {
  const size_t sof = sof_of(jpeg);
  EXPECT_NE(sof, 0u);
  // Only the header changes: 4097 becomes 0x10, 0x01, while the compressed data stays that of the
  // original picture.
  jpeg[sof + 5] = uint8_t(height >> 8), jpeg[sof + 6] = uint8_t(height);
  jpeg[sof + 7] = uint8_t(width >> 8), jpeg[sof + 8] = uint8_t(width);
  return jpeg;
}

}  // namespace

TEST(ImageLoad, EveryDepthLoadsFromBMAndBC) {
  struct Case {
    int bits, width, height;
    int32_t x, y;  // expected position
  } cases[] = {
      {8, 5, 3, 0, 0},     {8, 1, 2, 0, 0},     {16, 9, 3, 0, 0},      {16, 23, 4, 0, 0},
      {24, 1, 3, -10, 20}, {24, 7, 3, -10, 20}, {24, 23, 5, -10, 20},  {24, 64, 3, -10, 20},
      {32, 2, 2, -10, 20}, {32, 5, 4, -10, 20}, {32, 17, 3, -10, 20},
  };
  for (const Case& c : cases) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.bits << "-bit " << c.width << "x" << c.height
                                        << (compressed ? " BC" : " BM"));
      BitmapWriter w(c.width, c.height, c.bits);
      fill_random(w.Pixels(), uint32_t(c.bits * 1000 + c.width));
      // The position goes into every record, yet the 8 and 16-bit cases expect 0, 0: a load takes
      // it from 24 and 32-bit pictures only.
      w.Position(-10, 20);  // 0xFFF6, 20
      const Bytes record = compressed ? w.BuildBC() : w.BuildBM();
      PictureFile file(record);
      TDIBUnit u;
      u.LoadFromHandle(file.handle);

      const int bpp = c.bits / 8;
      EXPECT_EQ(u.Width, c.width);
      EXPECT_EQ(u.Height, c.height);
      EXPECT_EQ(u.BytesPerPixel, bpp);
      EXPECT_EQ(u.Stride, w.Stride());
      EXPECT_EQ(u.ExtraStep, c.bits == 32 ? 1 : 0);
      EXPECT_EQ(u.HasAlpha, c.bits == 32);
      EXPECT_EQ(u.X, c.x);
      EXPECT_EQ(u.Y, c.y);
      EXPECT_EQ(u.DC, nullptr);
      EXPECT_EQ(u.GetBitCount(), c.bits);
      EXPECT_EQ(u.Info.biCompression, BI_RGB);  // as the file holds it
      // Loaded units carry 1024 zero bytes after the pixels, where created ones have a spare row.
      // A 7-pixel 24-bit row takes 21 bytes, padded to 24, so 7 x 3 needs 72 + 1024.
      ASSERT_EQ(u.MemorySize, size_t(w.Stride()) * c.height + 1024);
      EXPECT_EQ(Bytes(u.Pixels, u.Pixels + w.Pixels().size()), w.Pixels());
      EXPECT_TRUE(all_zero(u.Pixels + w.Pixels().size(), 1024));
      if (c.bits == 32) {
        // The fixed masks, although the header says BI_RGB.
        const uint8_t masks[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
        EXPECT_EQ(std::memcmp(u.Colors, masks, 12), 0);
      }
      if (c.bits == 8) {
        EXPECT_EQ(u.Colors[200].rgbGreen, 200);  // the writer's grey palette
      }
      EXPECT_EQ(file.Tell(), int64_t(record.size()));
    }
  }
}

TEST(ImageLoad, LeftDeltaFilterRunsLaneByLane) {
  struct Case {
    const char* name;
    int bits, width;
    // Each byte behind the first pixel holds the difference to the same lane one pixel to the
    // left. In the first case lane 0 runs 10, 10 + 1 = 11, 11 + 2 = 13. Sums are kept modulo 256,
    // so 200 + 100 gives 44, and padding bytes pass unchanged.
    Bytes stored;  // one row, padding included
    Bytes expect;
  } cases[] = {
      {"24-bit", 24, 3, {10, 20, 30, 1, 1, 1, 2, 2, 2, 7, 8, 9}, {10, 20, 30, 11, 21, 31, 13, 23, 33, 7, 8, 9}},
      {"sums wrap", 24, 2, {200, 100, 255, 100, 200, 1, 0, 0}, {200, 100, 255, 44, 44, 0, 0, 0}},
      {"16-bit", 16, 3, {1, 2, 3, 4, 5, 6, 9, 9}, {1, 2, 4, 6, 9, 12, 9, 9}},
      {"32-bit", 32, 2, {1, 2, 3, 4, 10, 20, 30, 40}, {1, 2, 3, 4, 11, 22, 33, 44}},
      {"8-bit is not filtered", 8, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapWriter w(c.width, 1, c.bits);
    ASSERT_EQ(w.Pixels().size(), c.stored.size());
    w.Pixels() = c.stored;
    // Keeps the writer from filtering, so the bytes in the table reach the loader as they stand
    // and only its own undoing of the filter is measured.
    w.FilterBeforeCompress(false);
    PictureFile file(w.BuildBC());
    TDIBUnit u;
    u.LoadFromHandle(file.handle);
    EXPECT_EQ(Bytes(u.Pixels, u.Pixels + c.expect.size()), c.expect);
  }
}

TEST(ImageLoad, PaletteReadsWhatTheHeaderCounts) {
  auto entries = [](int n) {
    Bytes p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0});
    return p;
  };
  struct Case {
    const char* name;
    int bits;
    // clr_used is the header's count and may disagree with what the file holds: 0 and 1000 both
    // read 256 entries, the most a load takes. info_size moves the palette, which starts behind
    // the info header however long that is.
    uint32_t clr_used, info_size;
    int written, read;  // entries in the file, entries the load takes
  } cases[] = {
      {"16 entries", 8, 16, 40, 16, 16},
      {"0 means 256", 8, 0, 40, 256, 256},
      {"more than 256 reads 256", 8, 1000, 40, 256, 256},
      {"after a longer info header", 8, 16, 108, 16, 16},
      {"24-bit pictures have none", 24, 300, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapWriter w(4, 2, c.bits);
    fill_random(w.Pixels(), 5);
    w.Palette(entries(c.written), c.clr_used).InfoSize(c.info_size);
    PictureFile file(w.BuildBM());
    TDIBUnit u;
    // The pattern marks entries the load did not touch; a zeroed palette could not tell an
    // untouched entry from one overwritten with zeros.
    std::memset(u.Colors, 0xA5, sizeof(u.Colors));
    u.LoadFromHandle(file.handle);
    ASSERT_EQ(u.Width, 4);
    EXPECT_EQ(Bytes(u.Pixels, u.Pixels + w.Pixels().size()), w.Pixels());
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& q = u.Colors[i];
      if (i < c.read) {
        ASSERT_EQ(q.rgbBlue, uint8_t(i)) << i;
        ASSERT_EQ(q.rgbRed, uint8_t(i + 2)) << i;
      } else {
        ASSERT_EQ(q.rgbBlue, 0xA5) << i;  // not read: kept
      }
    }
  }
}

TEST(ImageLoad, RecordsReadBackToBack) {
  // An image set walks records one after another, so each load must leave the handle on
  // the next record: BM at bfOffBits + pixels, BC at bfSize, JPEG at start + size.
  BitmapWriter bm24(6, 3, 24), bc32(5, 4, 32), bm8(3, 3, 8), bc16(7, 2, 16), bc24(9, 5, 24);
  for (BitmapWriter* w : {&bm24, &bc32, &bm8, &bc16, &bc24}) fill_random(w->Pixels(), uint32_t(w->Width()));
  Bytes first = bm24.BuildBM();
  platform::wr_u32(&first[BitmapWriter::kFileSize], 5);  // bfSize of a BM record is not consulted
  const uint8_t red[3] = {220, 20, 20}, blue[3] = {20, 20, 220};
  const Bytes jpeg = tools::EncodeJpeg(two_colour_rgb(16, 16, red, blue).data(), 16, 16);
  // 64 bytes are 16 entries of 4 bytes, matching the count of 16. The palette pushes the pixels
  // back, so reaching the next record depends on following bfOffBits.
  bm8.Palette(Bytes(64, 7), 16);
  const Bytes records[] = {first, bc32.BuildBC(), bm8.BuildBM(), bc16.BuildBC(), jpeg, bc24.BuildBC()};
  const int widths[] = {6, 5, 3, 7, 16, 9};
  PictureFile file(concat({records[0], records[1], records[2], records[3], records[4], records[5]}));
  int64_t end = 0;
  for (size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    TDIBUnit u;
    if (r == 4)
      u.LoadFromHandleSized(file.handle, uint32_t(jpeg.size()));
    else
      u.LoadFromHandle(file.handle);
    EXPECT_EQ(u.Width, widths[r]);
    // The expected position adds up the true record sizes, so a load that stops short or runs over
    // fails here and upsets the records after it.
    end += int64_t(records[r].size());
    EXPECT_EQ(file.Tell(), end);
  }

  // Closing variant: the caller's handle is marked closed.
  PictureFile again(records[1]);
  TDIBUnit u;
  u.LoadFromHandleAndClose(again.handle);
  EXPECT_EQ(again.handle, -1);
  EXPECT_EQ(u.Width, 5);
}

TEST(ImageLoad, JfifAtOffsetSixMeansJpeg) {
  BitmapWriter w(4, 2, 24);
  fill_random(w.Pixels(), 3);
  // The bitmap's position fields are bytes 6 to 9, the place where a JFIF file has its signature.
  // Written low byte first, these two values spell JFIF.
  w.Position(int16_t('J' | ('F' << 8)), int16_t('I' | ('F' << 8)));
  const Bytes record = w.BuildBM();
  {
    // Taken as JPEG: unsized, nothing is decoded and the handle goes back to the start.
    PictureFile file(concat({Bytes(3, 0), record}));
    platform::file_seek(file.handle, 3, SEEK_SET);
    TDIBUnit u;
    preload(u);
    u.LoadFromHandle(file.handle);
    expect_preloaded(u);
    EXPECT_EQ(file.Tell(), 3);
    // Sized, its bytes are handed to the JPEG decoder, which rejects them.
    u.LoadFromHandleSized(file.handle, uint32_t(record.size()));
    expect_preloaded(u);
    EXPECT_EQ(file.Tell(), 3 + int64_t(record.size()));
  }
  w.Position(int16_t('J' | ('F' << 8)), int16_t('I' | ('E' << 8)));
  PictureFile file(w.BuildBM());
  TDIBUnit u;
  u.LoadFromHandle(file.handle);
  EXPECT_EQ(u.Width, 4);
}

TEST(ImageLoad, MalformedHeadersLeaveTheUnitAlone) {
  BitmapWriter w(4, 2, 24);
  fill_random(w.Pixels(), 9);
  const Bytes bm = w.BuildBM();
  const Bytes bc = w.BuildBC();
  const int64_t bm_data = int64_t(off_bits(bm));
  using Edit = std::function<void(Bytes&)>;
  auto set32 = [](size_t at, uint32_t v) { return Edit([=](Bytes& b) { platform::wr_u32(&b[at], v); }); };
  auto set16 = [](size_t at, uint16_t v) { return Edit([=](Bytes& b) { platform::wr_u16(&b[at], v); }); };
  auto cut = [](size_t n) { return Edit([=](Bytes& b) { b.resize(n); }); };
  struct Case {
    const char* name;
    const Bytes* base;
    Edit edit;
    bool loads;
    // The positions show how far a load got. An unknown type stops behind the 14-byte file header,
    // an unusable bit count or a width of 0 still moves to the pixel offset, a side of 16385
    // against the limit of 16384 ends at the end of the file, and a refused BC record is skipped
    // whole.
    int64_t position;  // where the handle must stand afterwards
  } cases[] = {
      {"shorter than the file header", &bm, cut(10), false, 10},
      {"unknown type", &bm, set16(BitmapWriter::kType, 'X' | ('Y' << 8)), false, 14},
      {"info header cut short", &bm, cut(30), false, 30},
      {"bit count 12", &bm, set16(BitmapWriter::kInfoBitCount, 12), false, bm_data},
      {"bit count 1", &bm, set16(BitmapWriter::kInfoBitCount, 1), false, bm_data},
      {"width 0", &bm, set32(BitmapWriter::kInfoWidth, 0), false, bm_data},
      {"top-down height", &bm, set32(BitmapWriter::kInfoHeight, uint32_t(-2)), false, bm_data},
      {"width past the limit", &bm, set32(BitmapWriter::kInfoWidth, 16385), false, int64_t(bm.size())},
      {"height past the limit", &bm, set32(BitmapWriter::kInfoHeight, 16385), false, int64_t(bm.size())},
      {"size that overflows", &bm, set32(BitmapWriter::kInfoWidth, 0x7FFFFFFF), false, int64_t(bm.size())},
      {"pixels past the end of the file", &bm, cut(bm.size() - 1), false, int64_t(bm.size()) - 1},
      {"pixel offset past the end of the file", &bm, set32(BitmapWriter::kOffBits, 5000), false, 5000},
      {"BC offset past the end of the file", &bc, set32(BitmapWriter::kOffBits, 5000), false,
       int64_t(bc.size())},
      {"BC bit count 12", &bc, set16(BitmapWriter::kInfoBitCount, 12), false, int64_t(bc.size())},
      {"BC stream too short for its picture", &bc, set32(BitmapWriter::kInfoWidth, 16000), false,
       int64_t(bc.size())},
      // What the header may hold without harm.
      {"wrong bfSize", &bm, set32(BitmapWriter::kFileSize, 3), true, int64_t(bm.size())},
      {"no planes", &bm, set16(BitmapWriter::kInfoPlanes, 0), true, int64_t(bm.size())},
      {"compression claimed", &bm, set32(BitmapWriter::kInfoCompression, 1), true, int64_t(bm.size())},
      {"no image size", &bm, set32(BitmapWriter::kInfoSizeImage, 0), true, int64_t(bm.size())},
      {"colour count on a 24-bit picture", &bm, set32(BitmapWriter::kInfoClrUsed, 5000), true,
       int64_t(bm.size())},
      {"short info size", &bm, set32(BitmapWriter::kInfoSize, 12), true, int64_t(bm.size())},
  };
  for (const Case& c : cases) {
    for (bool close : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (close ? ", closing" : ""));
      Bytes record = *c.base;
      c.edit(record);
      PictureFile file(record);
      TDIBUnit u;
      preload(u);
      if (close)
        u.LoadFromHandleAndClose(file.handle);
      else
        u.LoadFromHandle(file.handle);
      if (c.loads) {
        EXPECT_EQ(u.Width, 4);
        EXPECT_EQ(Bytes(u.Pixels, u.Pixels + w.Pixels().size()), w.Pixels());
      } else {
        expect_preloaded(u);
      }
      if (close)
        EXPECT_EQ(file.handle, -1);
      else
        EXPECT_EQ(file.Tell(), c.position);
    }
  }
}

TEST(ImageLoad, RejectedStreamsLeaveBlackPixels) {
  BitmapWriter w(5, 3, 24);
  fill_random(w.Pixels(), 11);
  const Bytes bc = w.BuildBC();
  const size_t tx0 = off_bits(bc);
  // A sound stream of another geometry in place of the record's own.
  auto replace_stream = [&](Bytes& b, int pitch, int rows) {
    // The picture is 5 x 3 at 24 bits, so its rows take 16 bytes and its pixels 48. A stream of 24
    // x 2 is also 48 bytes, so comparing the total alone would let it through; pitch and rows must
    // each match.
    Bytes data(size_t(pitch) * rows);
    fill_random(data, 2);
    const Bytes other = tools::EncodeTX0(data, pitch, rows);
    b.resize(tx0);
    b.insert(b.end(), other.begin(), other.end());
    // bfSize has to follow the new length, because the loader uses it to find the end of the
    // record.
    platform::wr_u32(&b[BitmapWriter::kFileSize], uint32_t(b.size()));
  };
  using Edit = std::function<void(Bytes&)>;
  struct Case {
    const char* name;
    Edit edit;
  } cases[] = {
      {"pitch and rows other than the picture's, same size", [&](Bytes& b) { replace_stream(b, 24, 2); }},
      {"rows other than the height", [&](Bytes& b) { replace_stream(b, 16, 2); }},
      {"wrong magic", [&](Bytes& b) { b[tx0] = 'Q'; }},
      {"version 3", [&](Bytes& b) { b[tx0 + 3] = '3'; }},
      {"stream cut short", [&](Bytes& b) { b.erase(b.end() - 3, b.end()); }},
      {"copy before the first byte", [&](Bytes& b) { b[tx0 + 10] = 0x38; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes record = bc;
    c.edit(record);
    PictureFile file(record);
    TDIBUnit u;
    preload(u);
    u.LoadFromHandle(file.handle);
    // The header was sound, so the picture takes its size, but shows nothing.
    EXPECT_EQ(u.Width, 5);
    EXPECT_EQ(u.Height, 3);
    // The record's own position, 0, replaces the preloaded 5: by this point the load had taken
    // over the unit, unlike after a refused header.
    EXPECT_EQ(u.X, 0);
    ASSERT_EQ(u.MemorySize, size_t(w.Stride()) * 3 + 1024);
    EXPECT_TRUE(all_zero(u.Pixels, u.MemorySize));
    // The handle moves to the end that bfSize names, even past the file's end: the stream cut by 3
    // bytes keeps its old bfSize, so the position is 3 beyond the last byte.
    EXPECT_EQ(file.Tell(), int64_t(platform::rd_u32(&record[BitmapWriter::kFileSize])));
  }
}

TEST(ImageLoad, LoadReplacesEarlierPixels) {
  BitmapWriter w8(4, 4, 8), w32(2, 2, 32), w24(3, 1, 24);
  for (BitmapWriter* w : {&w8, &w32, &w24}) fill_random(w->Pixels(), 17);
  // The 32-bit record goes second and leaves a position, alpha and an extra step behind; the
  // 24-bit record after it has to reset all three.
  w32.Position(3, 4);
  TDIBUnit u;
  u.SetUseDIBSection(true);
  u.Create(8, 8, 24);  // a unit with a drawing surface, then loaded: plain memory from now on
  for (const BitmapWriter* w : {&w8, &w32, &w24}) {
    PictureFile file(w->BytesPerPixel() == 4 ? w->BuildBC() : w->BuildBM());
    u.LoadFromHandle(file.handle);
    EXPECT_EQ(u.Width, w->Width());
    EXPECT_EQ(u.HasAlpha, w->BytesPerPixel() == 4);
    EXPECT_EQ(u.ExtraStep, w->BytesPerPixel() == 4 ? 1 : 0);
    EXPECT_EQ(u.DC, nullptr);
    EXPECT_EQ(Bytes(u.Pixels, u.Pixels + w->Pixels().size()), w->Pixels());
  }
  EXPECT_EQ(u.X, 0);  // the 24-bit record's own position
}

TEST(ImageLoad, JpegDecodesIntoBottomUpRows) {
  const uint8_t red[3] = {210, 40, 30}, blue[3] = {30, 60, 200};
  const uint8_t light[3] = {200, 200, 200}, dark[3] = {40, 40, 40};
  struct Case {
    const char* name;
    int width, height;
    tools::JpegOptions options;
    const uint8_t *top, *bottom;
  } cases[] = {
      {"baseline", 16, 16, {90, false, tools::JpegOptions::kColour}, red, blue},
      {"odd width", 17, 10, {90, false, tools::JpegOptions::kColour}, red, blue},
      {"progressive", 24, 16, {90, true, tools::JpegOptions::kColour}, blue, red},
      {"greyscale", 13, 8, {90, false, tools::JpegOptions::kGrey}, light, dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int channels = c.options.kind == tools::JpegOptions::kGrey ? 1 : 3;
    const Bytes jpeg =
        tools::EncodeJpeg(two_colour_rgb(c.width, c.height, c.top, c.bottom, channels).data(), c.width, c.height,
                          c.options);
    // Bytes around the JPEG make sure the load starts at the handle's position and stops at the
    // given size: it begins at 7, not 0, and must end 5 bytes before the end of the file.
    PictureFile file(concat({Bytes(7, 0xEE), jpeg, Bytes(5, 0xEE)}));
    platform::file_seek(file.handle, 7, SEEK_SET);
    TDIBUnit u;
    // A JPEG brings no position, so the one set beforehand has to survive, unlike with a bitmap
    // record.
    u.X = 5;
    u.Y = 7;
    u.LoadFromHandleSized(file.handle, uint32_t(jpeg.size()));
    // 17 pixels take 51 bytes, padded to 52, which leaves one padding byte a row that must be
    // zero.
    const int32_t stride = (c.width * 3 + 3) & ~3;
    ASSERT_EQ(u.Width, c.width);
    EXPECT_EQ(u.Height, c.height);
    EXPECT_EQ(u.BytesPerPixel, 3);
    EXPECT_EQ(u.Stride, stride);
    EXPECT_EQ(u.ExtraStep, 0);
    EXPECT_FALSE(u.HasAlpha);
    EXPECT_EQ(u.X, 5);
    EXPECT_EQ(u.Y, 7);
    const BITMAPINFOHEADER made = CreatedInfoHeader(c.width, c.height, 24, stride);
    EXPECT_EQ(std::memcmp(&u.Info, &made, sizeof(made)), 0);
    ASSERT_EQ(u.MemorySize, size_t(stride) * c.height + 1024);
    // The first stored row is the picture's last line; rows are B, G, R.
    for (int x : {0, c.width - 1}) {
      // Samples the first and last lines only, away from the colour change in the middle, where
      // compression blurs the two halves into each other.
      expect_near_bgr(u.Pixels + x * 3, c.bottom, 12);
      expect_near_bgr(u.GetRow(0) + x * 3, c.top, 12);
    }
    for (int y = 0; y < c.height; ++y) EXPECT_TRUE(all_zero(u.GetRow(y) + c.width * 3, size_t(stride - c.width * 3)));
    EXPECT_TRUE(all_zero(u.Pixels + size_t(stride) * c.height, 1024));
    EXPECT_EQ(file.Tell(), 7 + int64_t(jpeg.size()));
  }
}

TEST(ImageLoad, JpegFailuresLeaveTheUnitAlone) {
  std::mt19937 rng(5);
  Bytes noise(64 * 64 * 3);
  for (uint8_t& b : noise) b = uint8_t(rng());
  const Bytes good = tools::EncodeJpeg(noise.data(), 64, 64);
  const size_t sof = sof_of(good);
  ASSERT_NE(sof, 0u);
  const Bytes wide = with_jpeg_size(good, 16464, 64);  // past the side limit
  Bytes precision = good;
  // The sample precision follows the marker and the length field, two bytes each, so it is at +4;
  // 8 is the normal value.
  precision[sof + 4] = 12;
  Bytes garbage = good;
  // The first 20 bytes stay: the start marker and the JFIF segment, so the data is still taken as
  // JPEG and fails in decoding.
  for (size_t i = 20; i < garbage.size(); ++i) garbage[i] = uint8_t(rng());
  tools::JpegOptions cmyk_options;
  cmyk_options.kind = tools::JpegOptions::kCmyk;
  const Bytes cmyk = tools::EncodeJpeg(noise.data(), 64, 64, cmyk_options);
  // Makes sure the CMYK file carries the signature, so that it is refused for its colours and not
  // for looking like an unknown type.
  ASSERT_EQ(std::memcmp(&cmyk[6], "JFIF", 4), 0);

  struct Case {
    const char* name;
    Bytes bytes;
    // Also the position expected afterwards. A failed sized load still consumes its size, and an
    // unsized one returns to 0, so those cases put 0 here.
    uint32_t size;
    int how;  // 0 sized, 1 unsized, 2 unsized and closing
  } cases[] = {
      {"unsupported precision", precision, uint32_t(good.size()), 0},
      {"wider than the limit", wide, uint32_t(good.size()), 0},
      {"damaged data", garbage, uint32_t(good.size()), 0},
      {"CMYK", cmyk, uint32_t(cmyk.size()), 0},
      {"size 0", good, 0, 0},
      {"without a size", good, 0, 1},
      {"without a size, closing", good, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFile file(c.bytes);
    TDIBUnit u;
    preload(u);
    if (c.how == 0) u.LoadFromHandleSized(file.handle, c.size);
    if (c.how == 1) u.LoadFromHandle(file.handle);
    if (c.how == 2) u.LoadFromHandleAndClose(file.handle);
    expect_preloaded(u);
    if (c.how == 2)
      EXPECT_EQ(file.handle, -1);
    else
      EXPECT_EQ(file.Tell(), int64_t(c.size));
  }
}

// Warnings do not blank a picture: the decoder goes on as with the library's defaults.
TEST(ImageLoad, JpegWarningsKeepThePicture) {
  std::mt19937 rng(7);
  Bytes noise(32 * 32 * 3);
  for (uint8_t& b : noise) b = uint8_t(rng());
  const Bytes good = tools::EncodeJpeg(noise.data(), 32, 32);
  ASSERT_GE(good.size(), 400u);
  ASSERT_EQ(good[good.size() - 2], 0xFF);
  ASSERT_EQ(good[good.size() - 1], 0xD9);
  // The comparison is with a decode of the good file, not with the noise, since the compression
  // has already changed that.
  TDIBUnit reference;
  {
    PictureFile file(good);
    reference.LoadFromHandleSized(file.handle, uint32_t(good.size()));
    ASSERT_EQ(reference.Width, 32);
  }
  Bytes stray = good;  // two bytes before the end marker
  stray.insert(stray.end() - 2, {0x12, 0x34});
  const Bytes no_end(good.begin(), good.end() - 2);
  const Bytes cut(good.begin(), good.end() - 300);
  struct Case {
    const char* name;
    const Bytes* bytes;
    bool whole;  // every pixel as decoded from the good file; else the first line only
  } cases[] = {
      {"two stray bytes before a marker", &stray, true},
      {"no end marker", &no_end, true},
      {"cut short", &cut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFile file(*c.bytes);
    TDIBUnit u;
    // A new log for each case, created after the reference load, so the count of 1 belongs to this
    // load.
    platform::RecordingLog log;
    u.LoadFromHandleSized(file.handle, uint32_t(c.bytes->size()));
    EXPECT_EQ(log.Count("JPEG picture decoded with"), 1u);
    ASSERT_EQ(u.Width, 32);
    ASSERT_EQ(u.Height, 32);
    // After the cut, only the first line is expected to come from intact data; the rest depends on
    // how the decoder fills what is missing.
    const size_t rows = c.whole ? 32 : 1;
    for (size_t y = 0; y < rows; ++y)
      ASSERT_EQ(Bytes(u.GetRow(int32_t(y)), u.GetRow(int32_t(y)) + u.Stride),
                Bytes(reference.GetRow(int32_t(y)), reference.GetRow(int32_t(y)) + u.Stride))
          << "line " << y;
  }
}

// A picture of more than 16,777,216 pixels is refused before anything is allocated for it,
// whatever its kind: a small BC or JPEG file may claim one.
TEST(ImageLoad, PicturesPastThePixelLimitAreRefused) {
  const Bytes small_jpeg = tools::EncodeJpeg(Bytes(8 * 8 * 3, 0x80).data(), 8, 8);
  auto bc_claiming = [](int32_t width, int32_t height) {
    Bytes record = BitmapWriter(4, 2, 8).BuildBC();
    // A stream long enough for the claimed pixels to pass the expansion bound.
    record.resize(record.size() + 140000, 0x5A);
    platform::wr_u32(&record[BitmapWriter::kFileSize], uint32_t(record.size()));
    platform::wr_u32(&record[BitmapWriter::kInfoWidth], uint32_t(width));
    platform::wr_u32(&record[BitmapWriter::kInfoHeight], uint32_t(height));
    return record;
  };
  auto bm_claiming = [](int32_t width, int32_t height) {
    Bytes record = BitmapWriter(4, 2, 8).BuildBM();
    record.resize(off_bits(record));
    platform::wr_u32(&record[BitmapWriter::kInfoWidth], uint32_t(width));
    platform::wr_u32(&record[BitmapWriter::kInfoHeight], uint32_t(height));
    return record;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    // 4097 x 4096 is 16,781,312 pixels and 16384 x 1025 is 16,793,600: each side is within its own
    // limit, so only the product can refuse them. A BM row of 4097 bytes is padded to 4100, which
    // is why the first case counts 4100 per row.
    uint64_t pixels;  // bytes of zeros after a BM record: its pixels
    bool jpeg;
    int32_t width;  // 0: refused
  } cases[] = {
      {"BM 4097 x 4096", bm_claiming(4097, 4096), 4100ull * 4096, false, 0},
      {"BM 4096 x 4096", bm_claiming(4096, 4096), 4096ull * 4096, false, 4096},
      {"BC 4097 x 4096", bc_claiming(4097, 4096), 0, false, 0},
      {"BC 4096 x 4096", bc_claiming(4096, 4096), 0, false, 4096},
      {"JPEG 4097 x 4096", with_jpeg_size(small_jpeg, 4097, 4096), 0, true, 0},
      {"JPEG 16384 x 1025", with_jpeg_size(small_jpeg, 16384, 1025), 0, true, 0},
      {"JPEG 4096 x 4096", with_jpeg_size(small_jpeg, 4096, 4096), 0, true, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFile file(c.bytes, c.bytes.size() + c.pixels);
    TDIBUnit u;
    preload(u);
    if (c.jpeg)
      u.LoadFromHandleSized(file.handle, uint32_t(c.bytes.size()));
    else
      u.LoadFromHandle(file.handle);
    if (c.width == 0) {
      expect_preloaded(u);
    } else {
      EXPECT_EQ(u.Width, c.width);
      EXPECT_EQ(u.Height, 4096);
    }
  }
}

TEST(ImageLoad, JpegSizePastTheEndOfTheFile) {
  const uint8_t red[3] = {210, 40, 30}, blue[3] = {30, 60, 200};
  const Bytes jpeg = tools::EncodeJpeg(two_colour_rgb(8, 8, red, blue).data(), 8, 8);
  PictureFile file(jpeg);
  TDIBUnit u;
  // The size reaches 100,000 bytes past the file. The load works with what is there and leaves the
  // handle at the real end.
  u.LoadFromHandleSized(file.handle, uint32_t(jpeg.size()) + 100000);
  EXPECT_EQ(u.Width, 8);
  EXPECT_EQ(file.Tell(), int64_t(jpeg.size()));
}

TEST(ImageLoad, FlatPictureAtTheHighestRatioLoads) {
  // One colour: the stream is almost all 255-byte copies, close to the most a stream byte
  // can stand for.
  BitmapWriter w(1000, 200, 24);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 1000; ++x) w.SetPixel(x, y, {40, 80, 120});
  const Bytes record = w.BuildBC();
  // 3000 bytes a row and 200 rows make 600,000 bytes, so the stream must stay under 5,000. Without
  // this check a weaker encoder could leave the loader's bound untested.
  EXPECT_GT(w.Pixels().size(), 120 * (record.size() - off_bits(record)));
  PictureFile file(record);
  TDIBUnit u;
  u.LoadFromHandle(file.handle);
  ASSERT_EQ(u.Width, 1000);
  EXPECT_EQ(Bytes(u.Pixels, u.Pixels + w.Pixels().size()), w.Pixels());
}
