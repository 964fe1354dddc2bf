#include "engine/presentation/compositor/blit_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu_id.h"

namespace blit_rows_detail {
// The vector forms (blit_rows_x86.cpp).
void row_copy_sse2(uint8_t* dst, const uint8_t* src, size_t n);
void row_copy_avx2(uint8_t* dst, const uint8_t* src, size_t n);
void alpha_row_ssse3(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table);
void alpha_row_avx2(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table);
void blend_row_sse2(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t step, int32_t level, int32_t count);
void blend_row_avx2(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t step, int32_t level, int32_t count);
void cell_rows_vector(int level, uint8_t* dst, intptr_t dst_stride, const uint8_t* levels, size_t level_stride,
                      int32_t width, int32_t height, int32_t dst_extra, CellInk mode, const uint8_t* ink,
                      const uint8_t* ring, const BlendTableRows& table);
int detect_vector_level();

namespace {
int& level_in_use() {
  static int level = detect_vector_level();
  return level;
}
}  // namespace

int vector_level() { return level_in_use(); }
int max_vector_level() { return detect_vector_level(); }
void force_vector_level(int level) { level_in_use() = std::clamp(level, 0, detect_vector_level()); }

void AlphaRowPlain(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table) {
  const int32_t step = 3 + dst_extra;
  for (int32_t i = 0; i < count; ++i, dst += step, src += 4) {
    const uint8_t a = src[3];
    if (a == 0) continue;
    if (a == 255) {
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
      continue;
    }
    const uint8_t* ts = table[a];
    const uint8_t* td = table[255 - a];
    for (int k = 0; k < 3; ++k) dst[k] = uint8_t(ts[src[k]] + td[dst[k]]);
  }
}

void BlendRowPlain(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t src_step, int32_t dst_step,
                   int32_t back_step, int32_t level, int32_t count) {
  const uint32_t l = uint32_t(level), il = 255 - l;
  for (int32_t i = 0; i < count; ++i, src += src_step, dst += dst_step, back += back_step)
    for (int k = 0; k < 3; ++k) dst[k] = uint8_t((src[k] * l + back[k] * il) >> 8);
}

namespace {
// Every pixel is written without a branch on its level, which glyph shapes make
// unpredictable: a pixel that the level leaves alone is written back as it was (a blend of
// weight 0 is the destination itself, table[255][d] = d).
template <CellInk M>
void cell_row_plain(uint8_t* d, const uint8_t* levels, int32_t count, int32_t bpp, const uint8_t* ink,
                    const uint8_t* ring, const BlendTableRows& table) {
  for (int32_t i = 0; i < count; ++i, d += bpp) {
    const uint8_t v = levels[i];
    const bool inked = v > 1, ringed = M == CellInk::TwoColour && v == 1;
    if constexpr (M == CellInk::Shadow) {
      for (int k = 0; k < 3; ++k) d[k] = inked ? ink[k] : d[k];
    } else {
      const uint8_t a = inked ? uint8_t(std::min<uint8_t>(v, 63) * 4) : 0;
      const uint8_t* fg = table[a];
      const uint8_t* bg = table[255 - a];
      for (int k = 0; k < 3; ++k) d[k] = ringed ? ring[k] : uint8_t(fg[ink[k]] + bg[d[k]]);
    }
    if (bpp == 4) d[3] = inked || ringed ? 255 : d[3];
  }
}
}  // namespace

void CellRowPlain(uint8_t* dst, const uint8_t* levels, int32_t count, int32_t dst_bytes, CellInk mode,
                  const uint8_t* ink, const uint8_t* ring, const BlendTableRows& table) {
  const int32_t bpp = dst_bytes == 3 ? 3 : 4;
  if (mode == CellInk::Body) return cell_row_plain<CellInk::Body>(dst, levels, count, bpp, ink, ring, table);
  if (mode == CellInk::Shadow) return cell_row_plain<CellInk::Shadow>(dst, levels, count, bpp, ink, ring, table);
  cell_row_plain<CellInk::TwoColour>(dst, levels, count, bpp, ink, ring, table);
}

}  // namespace blit_rows_detail

using namespace blit_rows_detail;

void FillBlendTable(BlendTableRows& table) {
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) table[i][j] = uint8_t((i * j + 127) / 255);
}

// The C library's copy of row-sized blocks takes a string-move path that slows down many
// times over when the destination lies a few bytes past the source within a page, as the
// rows of a picture drawn at a small offset do: rows are copied with vector moves instead.
void RowCopy(uint8_t* dst, const uint8_t* src, size_t n) {
  const int v = vector_level();
  if (v >= 2)
    row_copy_avx2(dst, src, n);
  else if (v >= 1)
    row_copy_sse2(dst, src, n);
  else
    std::memcpy(dst, src, n);
}

void RowCopyConvert(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_bytes, int32_t src_bytes) {
  const bool d3 = dst_bytes == 3, s3 = src_bytes == 3;
  if (d3 == s3) {
    RowCopy(dst, src, size_t(count) * (d3 ? 3 : 4));
    return;
  }
  const int32_t ds = d3 ? 3 : 4, ss = s3 ? 3 : 4;
  for (int32_t i = 0; i < count; ++i, dst += ds, src += ss) dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
}

void AlphaRow(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table) {
  if (count <= 0) return;
  const int v = dst_extra == 0 || dst_extra == 1 ? vector_level() : 0;
  if (v >= 2)
    alpha_row_avx2(dst, src, count, dst_extra, table);
  else if (v >= 1)
    alpha_row_ssse3(dst, src, count, dst_extra, table);
  else
    AlphaRowPlain(dst, src, count, dst_extra, table);
}

void CellRows(uint8_t* dst, intptr_t dst_stride, const uint8_t* levels, size_t level_stride, int32_t width,
              int32_t height, int32_t dst_bytes, CellInk mode, const uint8_t* ink, const uint8_t* ring,
              const BlendTableRows& table) {
  if (width <= 0) return;
  const int v = vector_level();
  if (v >= 1) {
    cell_rows_vector(v, dst, dst_stride, levels, level_stride, width, height, dst_bytes == 3 ? 0 : 1, mode, ink, ring,
                     table);
    return;
  }
  for (int32_t r = 0; r < height; ++r)
    CellRowPlain(dst + r * dst_stride, levels + size_t(r) * level_stride, width, dst_bytes, mode, ink, ring, table);
}

void HalfRow(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_bytes, int32_t src_bytes) {
  for (int32_t i = 0; i < count; ++i, dst += dst_bytes, src += src_bytes)
    dst[0] = src[0] >> 1, dst[1] = src[1] >> 1, dst[2] = src[2] >> 1;
}

void BlendRowTable(const uint8_t* row_a, const uint8_t* row_b, const uint8_t* src, uint8_t* dst, const uint8_t* back,
                   int32_t src_step, int32_t dst_step, int32_t back_step, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += src_step, dst += dst_step, back += back_step)
    for (int k = 0; k < 3; ++k) dst[k] = uint8_t(row_a[src[k]] + row_b[back[k]]);
}

void BlendRowMMX(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t src_step, int32_t dst_step,
                 int32_t back_step, int32_t level, int32_t count) {
  if (count <= 0) return;
  level = std::clamp(level, 0, 255);
  // Runs of one pixel format throughout are byte streams with one weight, every pixel or
  // every other (the interlaced fade): the vector forms take them whole, leaving the bytes
  // between as they were. Mixed steps go pixel by pixel.
  const bool stream = src_step == dst_step && dst_step == back_step &&
                      (dst_step == 3 || dst_step == 4 || dst_step == 6 || dst_step == 8);
  const int v = vector_level();
  if (stream && v >= 2)
    blend_row_avx2(src, dst, back, dst_step, level, count);
  else if (stream && v >= 1)
    blend_row_sse2(src, dst, back, dst_step, level, count);
  else
    BlendRowPlain(src, dst, back, src_step, dst_step, back_step, level, count);
}

// The processor is asked each time: its answer never changes, and tests swap in another.
int32_t DetectMMX() {
  constexpr uint32_t kMMX = 0x00800000;  // feature flag bit 23 of function 1
  platform::CpuId& cpu = platform::cpu_id();
  if (cpu.Query(0).eax == 0) return 0;
  return int32_t(cpu.Query(1).edx & kMMX);
}
