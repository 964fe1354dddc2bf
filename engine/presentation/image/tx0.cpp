#include "engine/presentation/image/tx0.h"

#include <bit>
#include <cstring>

#include "platform/le.h"

namespace {

// The fast copies build byte patterns in integers.
static_assert(std::endian::native == std::endian::little);

// Every instruction fits in this many stream bytes (a 32-byte literal run and its opcode),
// and produces at most this many output bytes plus a 32-byte over-write of the fast path.
constexpr size_t kMaxInstruction = 33;
constexpr size_t kMaxProduce = 255 + 32;

inline void copy16(uint8_t* to, const uint8_t* from) {
  // Through a local, so that the two ranges may overlap.
  uint8_t v[16];
  std::memcpy(v, from, 16);
  std::memcpy(to, v, 16);
}

// Exact copy of k bytes from output position s to position i, as a byte-by-byte loop in
// increasing order would make it.
inline void copy_exact(uint8_t* out, size_t i, size_t s, size_t k) {
  if (s + k <= i) {
    std::memcpy(out + i, out + s, k);
  } else if (s < i) {
    for (size_t j = 0; j < k; ++j) out[i + j] = out[s + j];
  } else {
    // A source at or after the destination reads only bytes this copy has not yet written.
    std::memmove(out + i, out + s, k);
  }
}

// Fast copy of k bytes from distance d back (d >= 1). It writes up to 16 bytes past k, so it
// serves only where the decode will still write every byte up to there and no later
// instruction can read ahead of the write position: the extra bytes are rewritten before
// anything reads them, and the result stays exact. A source that overlaps the destination
// is a repeating pattern of period d; it is held in a register and stored a whole number
// of periods apart, which also keeps loads off the bytes just stored.
inline void copy_fast(uint8_t* to, size_t d, size_t k) {
  const uint8_t* from = to - d;
  if (d >= 16) {
    copy16(to, from);
    for (size_t j = 16; j < k; j += 16) copy16(to + j, from + j);
  } else if (k <= d) {
    copy16(to, from);
  } else if (d >= 8) {
    uint8_t pattern[16];
    std::memcpy(pattern, from, 16);  // the first d bytes are the period
    for (size_t j = 0; j < k; j += d) std::memcpy(to + j, pattern, 16);
  } else {
    // The period spread over eight bytes by a multiply (the copies do not overlap), then
    // stored at the largest multiple of d up to eight.
    static constexpr uint64_t kSpread[8] = {0,
                                            0x0101010101010101u,
                                            0x0001000100010001u,
                                            0x0001000001000001u,
                                            0x0000000100000001u,
                                            0x0000010000000001u,
                                            0x0001000000000001u,
                                            0x0100000000000001u};
    static constexpr uint8_t kStep[8] = {0, 8, 8, 6, 8, 5, 6, 7};
    uint64_t x;
    std::memcpy(&x, from, 8);
    const uint64_t period = (x & ((uint64_t(1) << (8 * d)) - 1)) * kSpread[d];
    const size_t step = kStep[d];
    for (size_t j = 0; j < k; j += step) std::memcpy(to + j, &period, 8);
  }
}

// What an opcode does, given the pitch: the fast loop looks it up instead of branching on
// the opcode's kind.
struct OpInfo {
  uint32_t distance = 0;  // bytes back; 0 for literal runs
  uint8_t count = 0;      // the count of the short forms; 0 when an operand byte holds it
  uint8_t count_at = 0;   // offset of that operand byte from the opcode
};

void build_op_table(OpInfo (&table)[256], size_t p) {
  for (int op = 0; op < 0xE0; ++op) {
    OpInfo& e = table[op];
    if (op >= 0xC0) {  // far copy: a skipped byte, then the count
      e.distance = uint32_t(op & 31) + 1;
      e.count_at = 2;
      continue;
    }
    int count_bits, counted;
    if (op < 0x40) {
      e.distance = uint32_t((op >> 3) & 7) + 1;
      count_bits = op & 7;
      counted = 7;
    } else {
      const int offset = ((op >> 2) & 15) - 8;
      e.distance = uint32_t((op < 0x80 ? p : 2 * p) - size_t(offset));
      count_bits = op & 3;
      counted = 3;
    }
    if (count_bits == counted) {
      e.count_at = 1;
    } else {
      e.count = uint8_t(count_bits + 2);
    }
  }
}

// Operand bytes after a copy's opcode, by arithmetic: the next opcode's address must not
// wait for a table load.
inline size_t operand_bytes(unsigned op) {
  const size_t counted = op < 0x40 ? (op & 7) == 7 : (op & 3) == 3;
  return op >= 0xC0 ? 2 : counted;
}

// Runs instructions while i < i_end and pos < pos_end, without per-instruction checks: the
// caller guarantees that every reference lies behind i and inside the output, that a whole
// instruction of input (and 8 bytes) is there, and that everything written stays below N.
void decode_fast(const uint8_t* src, size_t& pos_io, size_t pos_end, uint8_t* dst, size_t& i_io, size_t i_end,
                 const OpInfo* table) {
  size_t pos = pos_io, i = i_io;
  while (i < i_end && pos < pos_end) {
    uint64_t word;  // the opcode and its operands
    std::memcpy(&word, src + pos, 8);
    const unsigned op = unsigned(word & 0xFF);
    if (op >= 0xE0) {
      const size_t len = size_t(op) - 0xDF;
      copy16(dst + i, src + pos + 1);
      copy16(dst + i + 16, src + pos + 17);
      pos += len + 1;
      i += len;
      continue;
    }
    const OpInfo e = table[op];
    const size_t k = e.count != 0 ? e.count : size_t((word >> (8 * e.count_at)) & 0xFF);
    pos += 1 + operand_bytes(op);
    copy_fast(dst + i, e.distance, k);
    i += k;
  }
  pos_io = pos;
  i_io = i;
}

}  // namespace

bool ReadTX0Geometry(const uint8_t* src, size_t src_size, int32_t& pitch, int32_t& rows) {
  if (src_size < kTX0HeaderSize) return false;
  if (std::memcmp(src + kTX0HdrMagic, "TX0", 3) != 0 || src[kTX0HdrVersion] != kTX0Version) return false;
  pitch = platform::rd_i16(src + kTX0HdrPitch);
  rows = platform::rd_i16(src + kTX0HdrRows);
  return true;
}

int32_t DecodeTX0(const uint8_t* src, size_t src_size, uint8_t* dst, size_t capacity) {
  if (src_size < 3 || std::memcmp(src + kTX0HdrMagic, "TX0", 3) != 0) return kTX0BadMagic;
  if (src_size <= kTX0HdrVersion) return kTX0InputEnd;
  if (src[kTX0HdrVersion] != kTX0Version) return kTX0BadVersion;
  if (src_size < kTX0HeaderSize) return kTX0InputEnd;
  const int32_t pitch = platform::rd_i16(src + kTX0HdrPitch);
  const int32_t rows = platform::rd_i16(src + kTX0HdrRows);
  if (pitch <= 0 || rows <= 0) return kTX0BadGeometry;
  const size_t n = size_t(pitch) * size_t(rows);
  // The two stored bytes are written even for a one-byte output.
  if (capacity < n || capacity < 2) return kTX0BadGeometry;

  dst[0] = src[kTX0HdrBytes];
  dst[1] = src[kTX0HdrBytes + 1];
  size_t i = 2;
  size_t pos = kTX0HeaderSize;
  const size_t p = size_t(pitch);

  // The fast path needs every reference to lie behind the write position and inside the
  // output (from two rows and 32 bytes on), input for a whole instruction, and room for its
  // over-write below N.
  const bool fast_rows = pitch >= 8;
  const size_t fast_from = 2 * p + 32;
  const size_t fast_to = n > kMaxProduce ? n - kMaxProduce : 0;
  const size_t fast_input_to = src_size > kMaxInstruction + 8 ? src_size - kMaxInstruction - 8 : 0;

  OpInfo table[256];
  if (fast_rows) build_op_table(table, p);

  while (i < n) {
    if (fast_rows && i >= fast_from) {
      decode_fast(src, pos, fast_input_to, dst, i, fast_to, table);
      if (i >= n) break;
    }

    // Checked path: the first rows, the last instructions, small pitches and the end of the input.
    if (pos >= src_size) return kTX0InputEnd;
    const uint8_t op = src[pos++];
    int64_t from;
    size_t k;
    if (op >= 0xE0) {
      const size_t len = size_t(op & 31) + 1;
      if (src_size - pos < len) return kTX0InputEnd;
      if (capacity - i < len) return kTX0OutputOverflow;
      std::memcpy(dst + i, src + pos, len);
      pos += len;
      i += len;
      continue;
    }
    if (op >= 0xC0) {
      if (src_size - pos < 2) return kTX0InputEnd;
      from = int64_t(i) - (op & 31) - 1;
      k = src[pos + 1];
      pos += 2;
    } else {
      int count_bits, counted;
      if (op < 0x40) {
        from = int64_t(i) - ((op >> 3) & 7) - 1;
        count_bits = op & 7;
        counted = 7;
      } else {
        const int64_t back = op < 0x80 ? int64_t(p) : 2 * int64_t(p);
        from = int64_t(i) - back + ((op >> 2) & 15) - 8;
        count_bits = op & 3;
        counted = 3;
      }
      if (count_bits == counted) {
        if (pos >= src_size) return kTX0InputEnd;
        k = src[pos++];
      } else {
        k = size_t(count_bits) + 2;
      }
    }
    if (k == 0) continue;  // a count of 0 copies nothing
    if (from < 0) return kTX0BadReference;
    if (capacity - i < k) return kTX0OutputOverflow;
    if (size_t(from) + k > capacity) return kTX0BadReference;  // a forward row reference
    copy_exact(dst, i, size_t(from), k);
    i += k;
  }
  return int32_t(n);
}
