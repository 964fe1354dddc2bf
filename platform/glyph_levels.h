#pragma once
// How the FreeType glyph service makes its grey levels, opened for tests and benchmarks:
// one glyph rendered both ways, by the counted scan conversion that serves glyph requests
// and the long way (FreeType's one-bit rendering at eight times the size, each pixel's set
// points counted), and the bit count that the long way uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::glyph_levels {

struct Levels {
  uint32_t width = 0, height = 0;  // the box of the glyph's outline
  std::vector<uint8_t> counted, drawn;  // width × height levels 0..64, rows from the top
};

// face_name is CP932, height as for GlyphService::CreateFont. False when the font has no
// outline for the code or the counted way does not take it.
bool render_both_ways(const std::string& face_name, int32_t height, uint32_t code, Levels& out);

// The set bits of n bytes, with the processor's popcount instruction when hardware is set
// and the processor has one.
uint32_t count_bits(const uint8_t* bytes, size_t n, bool hardware);
bool hardware_popcount();

// The one-bit renderer's crossings of a conic (c: start, control, end, x and y each, in its
// working coordinates) that rises from its start to its end, on n rows (1..32) from first
// on, pitch apart, each strictly between the start's and the end's heights: the renderer
// halves the conic, truncating each new point, until the piece holding a row is less than
// step high and takes that piece's chord at the row, truncated toward its start, or the
// halving point that lies on the row. True when the last row met a halving point. level
// names the vector form to take, 0 none, 1 AVX2, 2 AVX-512, as far as the processor has it
// (conic_vector_level); the plain form goes row by row.
bool conic_crossings(const int32_t* c, int32_t first, int32_t pitch, int n, int32_t step, int32_t* xs, int level);
bool conic_crossings_plain(const int32_t* c, int32_t first, int32_t pitch, int n, int32_t step, int32_t* xs);
int conic_vector_level();

}  // namespace platform::glyph_levels
