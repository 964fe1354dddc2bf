#pragma once
// Greedy TX0 encoder, for the sample game's pictures and for tests: at each position it takes
// the longest of the near copies, far copies and row-above and two-rows-above copies, when it
// is long enough to be worth an instruction, and otherwise gathers literal runs. It never
// refers before the first output byte, and its stream ends on exactly pitch x rows bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// data holds pitch x rows bytes (1 <= pitch, rows <= 32767). For a one-byte output the
// second stored byte is 0.
std::vector<uint8_t> EncodeTX0(const uint8_t* data, int32_t pitch, int32_t rows);
inline std::vector<uint8_t> EncodeTX0(const std::vector<uint8_t>& data, int32_t pitch, int32_t rows) {
  return EncodeTX0(data.data(), pitch, rows);
}

}  // namespace tools
