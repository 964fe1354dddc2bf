#pragma once
// The per-row work of the compositor's blits and blends: one pixel run each, on raw
// pointers with fixed byte steps. No routine touches a byte outside its run, so a run may
// end at the last byte of a unit's memory.
#include <cstddef>
#include <cstdint>

using BlendTableRows = uint8_t[256][256];

// BlendTable[i][j] = (i × j + 127) / 255.
void FillBlendTable(BlendTableRows& table);

// n bytes between runs that do not overlap. Every row copy of the compositor goes through it.
void RowCopy(uint8_t* dst, const uint8_t* src, size_t n);
// count pixels between 3- and 4-byte formats (any byte count but 3 counts as 4): 4 → 3
// drops the alpha, 3 → 4 keeps the destination's fourth byte, 4 → 4 copies it.
void RowCopyConvert(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_bytes, int32_t src_bytes);
// src is 4 bytes per pixel; each pixel of alpha a != 0 blends its colour bytes over dst with
// weight a (table[a][s] + table[255 - a][d]); dst steps 3 + dst_extra bytes and its fourth
// byte is never written. table must hold the BlendTable values: the vector path computes
// them instead of looking them up.
void AlphaRow(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table);
// A glyph cell's levels (0 empty, 1 the ring around the ink, 2 and up ink), height rows of
// width, over pixels of dst_bytes (3, or 4) each: row r at dst + r × dst_stride and levels +
// r × level_stride; ink and ring are blue, green, red. Body: ink blended at alpha
// 4 × min(level, 63) (table[a][ink] + table[255 − a][d]) where the level is above 1; Shadow:
// solid ink there; TwoColour: the body, and solid ring colour at level 1. A 4-byte pixel so
// drawn gets 255 as its fourth byte. Every other pixel keeps its bytes.
enum class CellInk { Body, Shadow, TwoColour };
void CellRows(uint8_t* dst, intptr_t dst_stride, const uint8_t* levels, size_t level_stride, int32_t width,
              int32_t height, int32_t dst_bytes, CellInk mode, const uint8_t* ink, const uint8_t* ring,
              const BlendTableRows& table);
// Each colour byte of dst = the source byte / 2.
void HalfRow(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_bytes, int32_t src_bytes);

// Constant-weight blends of src over back into dst, three colour bytes per pixel:
// table: dst = row_a[s] + row_b[b]; fast: dst = (s × level + b × (255 − level)) >> 8, level
// taken in 0..255.
void BlendRowTable(const uint8_t* row_a, const uint8_t* row_b, const uint8_t* src, uint8_t* dst, const uint8_t* back,
                   int32_t src_step, int32_t dst_step, int32_t back_step, int32_t count);
void BlendRowMMX(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t src_step, int32_t dst_step,
                 int32_t back_step, int32_t level, int32_t count);
// Non-zero (the MMX feature flag) when the processor reports MMX. The fast row blend picks
// its own vector form and falls back to plain code, so this only gates UseMMX.
int32_t DetectMMX();

namespace blit_rows_detail {
// The plain forms, which the vector forms must match (tests compare them).
void AlphaRowPlain(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table);
void BlendRowPlain(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t src_step, int32_t dst_step,
                   int32_t back_step, int32_t level, int32_t count);
// One row of CellRows.
void CellRowPlain(uint8_t* dst, const uint8_t* levels, int32_t count, int32_t dst_bytes, CellInk mode,
                  const uint8_t* ink, const uint8_t* ring, const BlendTableRows& table);
// The vector level in use: 0 plain, 1 SSE2 (SSSE3 for the alpha and cell rows), 2 AVX2. Tests force
// each one that the processor has.
int vector_level();
void force_vector_level(int level);
int max_vector_level();
}  // namespace blit_rows_detail
