// Decodes fuzzed TX0 streams into an output block of exactly the capacity passed, so that
// any read or write past it is caught.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/presentation/image/tx0.h"
#include "platform/le.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The capacity follows the stream's own geometry, as its callers size their blocks: the
  // output plus the pictures' 1024 spare bytes, or the output alone, by the last byte.
  size_t n = 64;
  if (size >= kTX0HeaderSize) {
    const int32_t pitch = platform::rd_i16(data + kTX0HdrPitch), rows = platform::rd_i16(data + kTX0HdrRows);
    if (pitch > 0 && rows > 0) n = size_t(pitch) * size_t(rows);
  }
  n = std::min<size_t>(n, size_t(1) << 22);  // larger outputs are refused before anything is written
  const size_t capacity = n + (size > 0 && (data[size - 1] & 1) ? 1024 : 0);
  std::unique_ptr<uint8_t[]> out(new uint8_t[std::max<size_t>(capacity, 1)]);
  const int32_t result = DecodeTX0(data, size, out.get(), capacity);
  if (result > 0 && size_t(result) > capacity) __builtin_trap();
  if (result < kTX0OutputOverflow) __builtin_trap();
  return 0;
}
