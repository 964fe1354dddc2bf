#include "engine/presentation/compositor/blit_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace blit_rows_detail;

namespace {

// Buffers of exactly the bytes a run covers, so that under ASan one byte past the run is caught.
std::unique_ptr<uint8_t[]> exact(size_t n) { return std::make_unique<uint8_t[]>(n); }

uint8_t table_blend(int a, int s, int d) { return uint8_t((a * s + 127) / 255 + ((255 - a) * d + 127) / 255); }

// Runs each vector level the processor has, then restores the detected one.
template <typename F>
void for_each_level(F f) {
  const int detected = vector_level();
  for (int level = 0; level <= max_vector_level(); ++level) {
    force_vector_level(level);
    SCOPED_TRACE(::testing::Message() << "vector level " << level);
    f();
  }
  force_vector_level(detected);
}

const BlendTableRows& table() {
  static BlendTableRows t;
  static bool filled = (FillBlendTable(t), true);
  (void)filled;
  return t;
}

}  // namespace

// Every width up to a few vectors and some whole rows, from and to every byte position in
// a 32-byte vector, at each vector level: the bytes of the run are the source's, and the
// bytes on either side of it are untouched (and under ASan, the buffers end at the run).
TEST(BlitRows, RowCopyIsExactAtEveryAlignmentAndWidth) {
  std::vector<size_t> widths;
  for (size_t n = 0; n <= 200; ++n) widths.push_back(n);
  for (size_t n : {255u, 256u, 257u, 799u * 3, 800u * 3, 1023u, 4096u + 5}) widths.push_back(n);
  for_each_level([&] {
    int bad = 0;
    for (size_t n : widths)
      for (size_t s_at = 0; s_at < 32; s_at += n > 300 ? 3 : 1)
        for (size_t d_at = 0; d_at < 32; d_at += n > 300 ? 5 : 1) {
          auto src = exact(s_at + n), dst = exact(d_at + n + 1);
          for (size_t i = 0; i < s_at + n; ++i) src[i] = uint8_t(i * 131 + n);
          for (size_t i = 0; i < d_at + n + 1; ++i) dst[i] = uint8_t(0xE7 ^ i);
          RowCopy(dst.get() + d_at, src.get() + s_at, n);
          for (size_t i = 0; i < d_at + n + 1; ++i) {
            const bool inside = i >= d_at && i < d_at + n;
            bad += dst[i] != (inside ? src[s_at + i - d_at] : uint8_t(0xE7 ^ i));
          }
          if (bad) {
            ADD_FAILURE() << "width " << n << " source at " << s_at << " destination at " << d_at;
            return;
          }
        }
  });
}

TEST(BlitRows, BlendTableValues) {
  const BlendTableRows& t = table();
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(t[255][v], v);
    EXPECT_EQ(t[0][v], 0);
  }
  EXPECT_EQ(t[128][255], 128);
  EXPECT_EQ(t[127][255], 127);
  EXPECT_EQ(t[1][127], 0);
  EXPECT_EQ(t[1][128], 1);
  int bad = 0;
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) bad += t[i][j] != (i * j + 127) / 255;
  EXPECT_EQ(bad, 0);
}

// Every (alpha, source, destination) triple, with alphas that change inside each vector
// group so that the all-clear and all-opaque shortcuts meet mixed groups too.
TEST(BlitRows, AlphaRowMatchesTheTableBlendForEveryTriple) {
  for_each_level([] {
    // The plain form looks the table up itself: a sample of alphas is enough for it.
    const int alpha_step = vector_level() == 0 ? 7 : 1;
    for (int extra : {0, 1}) {
      const int32_t count = 256, step = 3 + extra;
      auto src = exact(size_t(count) * 4);
      auto dst = exact(size_t(count) * step);
      int bad = 0;
      for (int pattern = 0; pattern < 2 && bad == 0; ++pattern)
        for (int a0 = 0; a0 < 256 && bad == 0; a0 += pattern == 0 ? alpha_step : 17)
          for (int d = 0; d < 256; ++d) {
            for (int i = 0; i < count; ++i) {
              int a = pattern == 0 ? a0 : (a0 + i * 37) & 0xFF;
              if (pattern == 1 && (i & 4)) a = (i & 8) ? 0 : 255;
              src[4 * i] = uint8_t(i), src[4 * i + 1] = uint8_t(255 - i), src[4 * i + 2] = uint8_t(i ^ d);
              src[4 * i + 3] = uint8_t(a);
              dst[step * i] = uint8_t(d), dst[step * i + 1] = uint8_t(d ^ 0x5A), dst[step * i + 2] = uint8_t(~d);
              if (extra) dst[step * i + 3] = uint8_t(0xC0 + (i & 7));
            }
            AlphaRow(dst.get(), src.get(), count, extra, table());
            for (int i = 0; i < count; ++i) {
              int a = src[4 * i + 3];
              uint8_t want[4] = {table_blend(a, i, d), table_blend(a, 255 - i, d ^ 0x5A), table_blend(a, i ^ d, uint8_t(~d)),
                                 uint8_t(0xC0 + (i & 7))};
              for (int k = 0; k < step; ++k) bad += dst[step * i + k] != want[k];
            }
            if (bad) ADD_FAILURE() << "extra " << extra << " alpha " << a0 << " dst " << d;
          }
    }
  });
}

TEST(BlitRows, AlphaRowShortRunsStayInsideTheirBytes) {
  for_each_level([] {
    for (int extra : {0, 1})
      for (int32_t count = 1; count <= 40; ++count) {
        SCOPED_TRACE(::testing::Message() << "extra " << extra << " count " << count);
        const int32_t step = 3 + extra;
        auto src = exact(size_t(count) * 4);
        auto dst = exact(size_t(count) * step);
        for (int i = 0; i < count; ++i) {
          for (int k = 0; k < 4; ++k) src[4 * i + k] = uint8_t(17 * i + 50 * k + 3);
          src[4 * i + 3] = uint8_t(i % 3 == 0 ? 255 : i * 29);
          for (int k = 0; k < step; ++k) dst[step * i + k] = uint8_t(11 * i + k);
        }
        AlphaRow(dst.get(), src.get(), count, extra, table());
        for (int i = 0; i < count; ++i)
          for (int k = 0; k < step; ++k) {
            uint8_t before = uint8_t(11 * i + k);
            uint8_t want = k == 3 ? before : table_blend(src[4 * i + 3], src[4 * i + k], before);
            ASSERT_EQ(dst[step * i + k], want) << "pixel " << i << " byte " << k;
          }
      }
  });
}

// Every (level, source, back) triple against the 16-bit formula, on runs whose last byte
// is the last byte of their buffers.
TEST(BlitRows, FastBlendComputesTheShiftedSumExactly) {
  struct Steps {
    int32_t src, dst, back;
  } steps[] = {{3, 3, 3}, {4, 4, 4}, {4, 3, 3}, {3, 4, 4}, {6, 6, 6}, {8, 8, 8}, {8, 6, 8}};
  for_each_level([&] {
    for (const Steps& st : steps) {
      SCOPED_TRACE(::testing::Message() << "steps " << st.src << " " << st.dst << " " << st.back);
      const int32_t count = 65536 / 3 + 1;
      auto size = [&](int32_t step) { return size_t(count - 1) * step + 3; };
      auto src = exact(size(st.src)), back = exact(size(st.back)), dst = exact(size(st.dst));
      // Pixel i, byte k: source and back values that together run through all 65536 pairs.
      for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
          uint32_t n = uint32_t(i) * 3 + k;
          src[size_t(i) * st.src + k] = uint8_t(n);
          back[size_t(i) * st.back + k] = uint8_t(n >> 8);
        }
      int bad = 0;
      // Every level where the vector forms run, a few where the pixel-by-pixel form does.
      const bool stream = st.src == st.dst && st.dst == st.back;
      for (int level = 0; level < 256 && bad == 0; level += stream ? 1 : 51) {
        for (size_t b = 0; b < size(st.dst); ++b) dst[b] = 0xA5;
        BlendRowMMX(src.get(), dst.get(), back.get(), st.src, st.dst, st.back, level, count);
        for (int32_t i = 0; i < count; ++i)
          for (int k = 0; k < st.dst && size_t(i) * st.dst + k < size(st.dst); ++k) {
            uint8_t got = dst[size_t(i) * st.dst + k];
            uint8_t want = 0xA5;  // bytes between pixels stay
            if (k < 3) want = uint8_t((src[size_t(i) * st.src + k] * level + back[size_t(i) * st.back + k] * (255 - level)) >> 8);
            bad += got != want;
          }
        if (bad) ADD_FAILURE() << "level " << level;
      }
    }
  });
}

TEST(BlitRows, FastBlendOfOnePixelAndShortRuns) {
  for_each_level([] {
    for (int32_t step : {3, 4, 6, 8})
      for (int32_t count = 1; count <= 40; ++count) {
        SCOPED_TRACE(::testing::Message() << "step " << step << " count " << count);
        const size_t n = size_t(count - 1) * step + 3;
        auto src = exact(n), back = exact(n), dst = exact(n);
        for (size_t b = 0; b < n; ++b) src[b] = uint8_t(b * 7 + 1), back[b] = uint8_t(255 - b * 3), dst[b] = 0x11;
        BlendRowMMX(src.get(), dst.get(), back.get(), step, step, step, 200, count);
        for (size_t b = 0; b < n; ++b) {
          uint8_t want = (b % step) < 3 ? uint8_t((src[b] * 200 + back[b] * 55) >> 8) : 0x11;
          ASSERT_EQ(dst[b], want) << b;
        }
      }
  });
  // Two units of white: the fast blend gives 254 where the table gives 255.
  uint8_t white[3] = {255, 255, 255}, out[3] = {};
  BlendRowMMX(white, out, white, 3, 3, 3, 128, 1);
  EXPECT_EQ(out[0], 254);
  BlendRowTable(table()[128], table()[127], white, out, white, 3, 3, 3, 1);
  EXPECT_EQ(out[0], 255);
}

// The interlaced fade's rows (every other pixel of 3- and 4-byte units) against the plain
// form on random pixels, levels, lengths and start offsets, the whole buffer compared.
TEST(BlitRows, InterlacedFastBlendMatchesThePlainFormOnRandomRows) {
  std::mt19937 rng(21);
  for_each_level([&] {
    for (int32_t step : {6, 8})
      for (int trial = 0; trial < 200; ++trial) {
        const int32_t count = 1 + int32_t(rng() % 400), level = int32_t(rng() % 256);
        const size_t at = rng() % 7, n = at + size_t(count - 1) * step + 3;
        std::vector<uint8_t> src(n), back(n), dst(n);
        for (size_t b = 0; b < n; ++b) src[b] = uint8_t(rng()), back[b] = uint8_t(rng()), dst[b] = uint8_t(rng());
        std::vector<uint8_t> want = dst;
        BlendRowPlain(src.data() + at, want.data() + at, back.data() + at, step, step, step, level, count);
        BlendRowMMX(src.data() + at, dst.data() + at, back.data() + at, step, step, step, level, count);
        ASSERT_EQ(dst, want) << "step " << step << " count " << count << " level " << level << " at " << at;
      }
  });
}

TEST(BlitRows, TableBlendMatchesTheBlendTable) {
  const int32_t count = 65536 / 3 + 1;
  std::vector<uint8_t> src(size_t(count) * 3), back(src.size()), dst(src.size());
  for (size_t n = 0; n < src.size(); ++n) src[n] = uint8_t(n), back[n] = uint8_t(n >> 8);
  for (int level : {0, 1, 64, 127, 128, 200, 255}) {
    SCOPED_TRACE(level);
    BlendRowTable(table()[level], table()[255 - level], src.data(), dst.data(), back.data(), 3, 3, 3, count);
    int bad = 0;
    for (size_t n = 0; n < src.size(); ++n) bad += dst[n] != table_blend(level, src[n], back[n]);
    EXPECT_EQ(bad, 0);
  }
}

TEST(BlitRows, CopyConvertAndHalf) {
  const uint8_t three[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t four[8] = {1, 2, 3, 200, 4, 5, 6, 201};
  struct Case {
    const char* what;
    const uint8_t* src;
    int32_t dst_bytes, src_bytes;
    std::vector<uint8_t> want;
  } cases[] = {
      {"3 to 3", three, 3, 3, {1, 2, 3, 4, 5, 6}},
      {"4 to 3", four, 3, 4, {1, 2, 3, 4, 5, 6}},
      {"3 to 4 keeps the fourth byte", three, 4, 3, {1, 2, 3, 99, 4, 5, 6, 99}},
      {"4 to 4 copies alpha", four, 4, 4, {1, 2, 3, 200, 4, 5, 6, 201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> dst(c.want.size(), 99);
    RowCopyConvert(dst.data(), c.src, 2, c.dst_bytes, c.src_bytes);
    EXPECT_EQ(dst, c.want);
  }
  const uint8_t px[8] = {255, 255, 255, 9, 1, 2, 3, 9};
  uint8_t half[6] = {};
  HalfRow(half, px, 2, 3, 4);
  EXPECT_EQ(std::vector<uint8_t>(half, half + 6), (std::vector<uint8_t>{127, 127, 127, 0, 1, 1}));
}

// Glyph cells at every width up to a few vectors and at every byte position in a 32-byte
// vector, on both pixel sizes, in all three inks, over three rows that step up the picture
// as the screen's do: each vector level leaves exactly the bytes the plain rows leave. Levels
// mix blanks, ring, ink and values past full, in runs as well as alone, so that whole groups
// are blank or solid too; the buffers end where the cell does (ASan catches a byte past it).
TEST(BlitRows, CellRowsMatchThePlainRowsAtEveryWidthAndOffset) {
  std::mt19937 rng(33);
  const uint8_t ink[3] = {40, 160, 250}, ring[3] = {7, 99, 201};
  for_each_level([&] {
    int bad = 0;
    for (int32_t bytes : {3, 4})
      for (CellInk mode : {CellInk::Body, CellInk::Shadow, CellInk::TwoColour})
        for (int32_t width = 1; width <= 72 && bad == 0; ++width)
          for (int32_t at = 0; at < 32 && bad == 0; ++at) {
            constexpr int32_t kRows = 3;
            const size_t level_stride = (size_t(width) + 3) & ~size_t(3);
            const intptr_t row_bytes = intptr_t(width) * bytes + 5;  // rows are not packed
            auto levels = exact(level_stride * (kRows - 1) + size_t(width));
            for (size_t i = 0; i < level_stride * (kRows - 1) + size_t(width); ++i) {
              const uint32_t pick = rng() % 16;
              const uint8_t run = uint8_t(i / 8 % 3 == 0 ? 0 : i / 8 % 3 == 1 ? 64 : 255);
              levels[i] = pick < 4 ? 0 : pick < 6 ? 1 : pick < 8 ? run : pick < 9 ? uint8_t(64 + rng() % 192)
                                                                                 : uint8_t(2 + rng() % 62);
            }
            const size_t n = size_t(at) + size_t(row_bytes) * (kRows - 1) + size_t(width * bytes);
            auto want = exact(n), got = exact(n);
            for (size_t i = 0; i < n; ++i) want[i] = got[i] = uint8_t(rng());
            // The bottom row first in memory: row r at the top row's address minus r rows.
            uint8_t* top_want = want.get() + at + row_bytes * (kRows - 1);
            uint8_t* top_got = got.get() + at + row_bytes * (kRows - 1);
            for (int32_t r = 0; r < kRows; ++r)
              CellRowPlain(top_want - r * row_bytes, levels.get() + size_t(r) * level_stride, width, bytes, mode, ink,
                           ring, table());
            CellRows(top_got, -row_bytes, levels.get(), level_stride, width, kRows, bytes, mode, ink, ring, table());
            bad += std::memcmp(want.get(), got.get(), n) != 0;
            if (bad)
              ADD_FAILURE() << bytes << "-byte pixels, ink " << int(mode) << ", width " << width << " at byte " << at;
          }
  });
}
