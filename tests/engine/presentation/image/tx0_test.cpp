/*
 * Checks DecodeTX0 in two ways: against hand-written streams with listed bytes or result codes,
 * and against a second, plain decoder kept here. Small builders put the header in front of a body,
 * which holds two stored bytes and then instructions. Decoding goes into a heap block of chosen
 * size with a known fill, so untouched bytes can be told from written ones. Malformed streams run
 * through both decoders, which ties the plain one to the listed codes before random streams rely
 * on it.
 */
#include "engine/presentation/image/tx0.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/le.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes stream(int16_t pitch, int16_t rows, const Bytes& body) {
  Bytes s = {'T', 'X', '0', '4'};
  platform::put_i16(s, pitch);
  platform::put_i16(s, rows);
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A literal run of the given bytes (at most 32).
Bytes literal(const Bytes& bytes) {
  // The length is stored minus one in the low five bits: 4 bytes give 0xE3, 32 give 0xFF. An empty
  // vector has no encoding, since it would also come out as 0xFF.
  Bytes out = {uint8_t(0xE0 | (bytes.size() - 1))};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

Bytes iota(size_t n, uint8_t first) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(first + i);
  return out;
}

// An output block of exactly `capacity` bytes, so that the sanitizer sees any write past it.
struct Output {
  explicit Output(size_t capacity, uint8_t fill = 0xEE) : size(capacity), bytes(new uint8_t[capacity]) {
    std::memset(bytes.get(), fill, capacity);
  }
  size_t size;
  std::unique_ptr<uint8_t[]> bytes;
  // Copies without a check, so n must not exceed size.
  Bytes prefix(size_t n) const { return Bytes(bytes.get(), bytes.get() + n); }
};

// The decoder written the plain way, one byte at a time, with the same bounds: the oracle
// for the fast paths.
int32_t reference_decode(const Bytes& src, uint8_t* out, size_t capacity) {
  // A source too short to hold the magic counts as bad magic, not as ended input.
  if (src.size() < 3 || std::memcmp(src.data(), "TX0", 3) != 0) return kTX0BadMagic;
  if (src.size() < 4) return kTX0InputEnd;
  if (src[3] != 0x34) return kTX0BadVersion;
  if (src.size() < 10) return kTX0InputEnd;
  const int64_t p = platform::rd_i16(&src[4]), r = platform::rd_i16(&src[6]);
  // Each factor is tested by itself because two negatives have a positive product: -4 and -1 would
  // pass as 4. The capacity must be at least 2 since both stored bytes are written even when N is
  // 1.
  if (p <= 0 || r <= 0 || size_t(p * r) > capacity || capacity < 2) return kTX0BadGeometry;
  const int64_t n = p * r;
  out[0] = src[8];
  out[1] = src[9];
  int64_t i = 2;
  size_t pos = 10;
  auto next = [&](int64_t& v) {
    if (pos >= src.size()) return false;
    v = src[pos++];
    return true;
  };
  // Only the start of an instruction is tied to n. The last one may write beyond it, up to the
  // capacity, and input left over after that is ignored.
  while (i < n) {
    int64_t op, from, k;
    if (!next(op)) return kTX0InputEnd;
    if (op >= 0xE0) {
      for (int64_t j = 0; j <= (op & 31); ++j) {
        int64_t b;
        if (!next(b)) return kTX0InputEnd;
        // Checked after the input byte is read, so a run that lacks both input and room reports
        // the ended input. Bytes of the run before the failure stay written.
        if (size_t(i) >= capacity) return kTX0OutputOverflow;
        out[i++] = uint8_t(b);
      }
      continue;
    }
    if (op >= 0xC0) {
      int64_t skipped;
      // Two operand bytes follow: the first is consumed without effect, the second is the count.
      if (!next(skipped) || !next(k)) return kTX0InputEnd;
      from = i - (op & 31) - 1;
    } else if (op < 0x40) {
      from = i - ((op >> 3) & 7) - 1;
      // Low bits 0 to 6 mean counts 2 to 8; 7 takes the count from the next byte, unbiased, so it
      // may be 0 or 1. For 0x15 the distance is 3 and the count 7.
      k = (op & 7) + 2;
      if ((op & 7) == 7 && !next(k)) return kTX0InputEnd;
    } else {
      // Bits 2 to 5 hold the column offset plus 8, giving -8 to +7. 0x60 has 8 there, hence
      // exactly one row up; 0x7C has 15, hence one row up and 7 to the right.
      from = i - (op < 0x80 ? p : 2 * p) + ((op >> 2) & 15) - 8;
      k = (op & 3) + 2;
      if ((op & 3) == 3 && !next(k)) return kTX0InputEnd;
    }
    // Must come before the reference checks: a copy of count 0 succeeds even where its source
    // would lie before the block, as 0xA3, 0 does at i = 2 with pitch 2 (from = -2).
    if (k == 0) continue;
    if (from < 0) return kTX0BadReference;
    if (size_t(i + k) > capacity) return kTX0OutputOverflow;
    // Reached only when the write fits, so it fails only for a source ahead of i. With pitch 1, i
    // = 2 and 0x7F, 9, from is 8 and 8 + 9 exceeds a capacity of 12.
    if (size_t(from + k) > capacity) return kTX0BadReference;
    // Ascending single bytes are required: when source and target overlap, the copy reads bytes it
    // has just written and so repeats the period. A memmove would give other output.
    for (int64_t j = 0; j < k; ++j) out[i + j] = out[from + j];
    i += k;
  }
  return int32_t(n);
}

}  // namespace

TEST(TX0, OpcodeTable) {
  struct Case {
    const char* name;
    int16_t pitch, rows;
    Bytes body;    // the two stored bytes, then instructions
    Bytes expect;  // the first bytes of the output
  } cases[] = {
      {"near copy, distance 1, count 2", 4, 1, {7, 9, 0x00}, {7, 9, 9, 9}},
      {"near copy counted by its operand", 7, 1, {1, 2, 0x07, 5}, {1, 2, 2, 2, 2, 2, 2}},
      {"near copy of count 0 copies nothing", 4, 1, {1, 2, 0x07, 0, 0x00}, {1, 2, 2, 2}},
      {"overlapping near copy repeats its period", 10, 1, concat({{1, 2}, literal({3}), {0x15}}),
       {1, 2, 3, 1, 2, 3, 1, 2, 3, 1}},
      {"near copy, distance 8", 12, 1, concat({{1, 2}, literal(iota(6, 3)), {0x3A}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}},
      {"far copy skips its first operand byte", 5, 1, {5, 6, 0xC1, 0x00, 3}, {5, 6, 5, 6, 5}},
      {"far copy with another skipped byte", 5, 1, {5, 6, 0xC1, 0xFF, 3}, {5, 6, 5, 6, 5}},
      {"far copy of count 0 copies nothing", 4, 1, {5, 6, 0xC0, 0x77, 0, 0x00}, {5, 6, 6, 6}},
      {"far copy, distance 32", 36, 1, concat({{0, 1}, literal(iota(30, 2)), {0xDF, 0, 4}}),
       concat({iota(32, 0), {0, 1, 2, 3}})},
      {"literal run of 32", 34, 1, concat({{0, 1}, literal(iota(32, 100))}), concat({{0, 1}, iota(32, 100)})},
      {"row above, offset 0 (0x60)", 4, 2, concat({{1, 2}, literal({3, 4}), {0x60, 0x60}}),
       {1, 2, 3, 4, 1, 2, 3, 4}},
      {"row above, offset -8 (0x40)", 4, 4, concat({{1, 2}, literal(iota(10, 3)), {0x40, 0x40}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4}},
      {"row above, offset +7 (0x7C) reads one byte back", 8, 2, concat({{1, 2}, literal(iota(6, 3)), {0x7C, 0x07, 6}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8}},
      {"row above counted by its operand", 4, 2, concat({{1, 2}, literal({3, 4}), {0x63, 4}}),
       {1, 2, 3, 4, 1, 2, 3, 4}},
      {"row above, count 4 in the short form", 4, 2, concat({{1, 2}, literal({3, 4}), {0x62}}),
       {1, 2, 3, 4, 1, 2, 3, 4}},
      {"two rows above, offset 0 (0xA0)", 3, 3, concat({{1, 2}, literal(iota(4, 3)), {0xA1}}),
       {1, 2, 3, 4, 5, 6, 1, 2, 3}},
      {"two rows above, offset +7 (0xBC) reads one byte back", 4, 3, concat({{1, 2}, literal(iota(8, 3)), {0xBC}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}},
      {"row copy of count 0 copies nothing", 2, 2, {1, 2, 0x63, 0, 0xA3, 0, 0x60}, {1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t n = size_t(c.pitch) * size_t(c.rows);
    ASSERT_EQ(c.expect.size(), n);
    const Bytes s = stream(c.pitch, c.rows, c.body);
    // A copy adds at most 255 bytes and starts below n, so 256 spare bytes hold whatever the last
    // instruction writes.
    Output out(n + 256);
    EXPECT_EQ(DecodeTX0(s.data(), s.size(), out.bytes.get(), out.size), int32_t(n));
    EXPECT_EQ(out.prefix(n), c.expect);
  }
}

TEST(TX0, LastInstructionMayRunPastTheOutput) {
  // 255 bytes from the operand count, 253 of them past N: success as long as they fit.
  const Bytes s = stream(4, 1, {1, 2, 0x07, 255});
  // Two stored bytes plus 255 copied ones end at 257, which leaves one byte spare here; the tight
  // block of 256 is one byte short.
  Output out(4 + 254);
  ASSERT_EQ(DecodeTX0(s.data(), s.size(), out.bytes.get(), out.size), 4);
  for (size_t i = 1; i < 257; ++i) ASSERT_EQ(out.bytes[i], 2) << i;

  Output tight(4 + 252);
  EXPECT_EQ(DecodeTX0(s.data(), s.size(), tight.bytes.get(), tight.size), kTX0OutputOverflow);
}

TEST(TX0, TwoStoredBytesAreWrittenForOneByteOutput) {
  const Bytes s = stream(1, 1, {7, 8});
  Output out(2);
  EXPECT_EQ(DecodeTX0(s.data(), s.size(), out.bytes.get(), out.size), 1);
  EXPECT_EQ(out.prefix(2), (Bytes{7, 8}));
  // Room for N, yet not for the second stored byte.
  Output one(1);
  EXPECT_EQ(DecodeTX0(s.data(), s.size(), one.bytes.get(), one.size), kTX0BadGeometry);
}

TEST(TX0, MalformedStreamsStopWithTheirOwnResult) {
  struct Case {
    const char* name;
    Bytes src;
    size_t capacity;
    int32_t result;
    bool untouched;  // nothing may be written
  } cases[] = {
      {"wrong magic", {'T', 'X', '1', '4', 4, 0, 1, 0, 1, 2}, 300, kTX0BadMagic, true},
      {"too short for the magic", {'T', 'X'}, 300, kTX0BadMagic, true},
      {"version 3", {'T', 'X', '0', '3', 4, 0, 1, 0, 1, 2}, 300, kTX0BadVersion, true},
      {"header cut short", {'T', 'X', '0', '4', 4, 0, 1}, 300, kTX0InputEnd, true},
      {"pitch 0", stream(0, 1, {1, 2}), 300, kTX0BadGeometry, true},
      {"rows 0", stream(4, 0, {1, 2}), 300, kTX0BadGeometry, true},
      {"negative pitch", stream(-4, -1, {1, 2}), 300, kTX0BadGeometry, true},
      {"output larger than the capacity", stream(100, 4, {1, 2}), 399, kTX0BadGeometry, true},
      {"no instructions", stream(4, 1, {1, 2}), 300, kTX0InputEnd, false},
      {"literal run cut short", stream(8, 1, {1, 2, 0xE3, 5, 6}), 300, kTX0InputEnd, false},
      {"counted copy without its count", stream(8, 1, {1, 2, 0x07}), 300, kTX0InputEnd, false},
      {"far copy without its count", stream(8, 1, {1, 2, 0xC0, 0}), 300, kTX0InputEnd, false},
      {"near copy before the first byte", stream(8, 1, {1, 2, 0x38}), 300, kTX0BadReference, false},
      {"far copy before the first byte", stream(8, 1, {1, 2, 0xC2, 0, 2}), 300, kTX0BadReference, false},
      {"row above in the first row", stream(8, 2, {1, 2, 0x60}), 300, kTX0BadReference, false},
      {"two rows above in the second row", stream(2, 3, {1, 2, 0xA0}), 300, kTX0BadReference, false},
      {"read past the capacity", stream(1, 4, {1, 2, 0x7F, 9}), 12, kTX0BadReference, false},
      {"literal past the capacity", stream(2, 2, {1, 2, 0xE3, 1, 2, 3, 4}), 5, kTX0OutputOverflow, false},
      {"copy past the capacity", stream(2, 2, {1, 2, 0x07, 200}), 100, kTX0OutputOverflow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output out(c.capacity);
    EXPECT_EQ(DecodeTX0(c.src.data(), c.src.size(), out.bytes.get(), out.size), c.result);
    EXPECT_EQ(reference_decode(c.src, Output(c.capacity).bytes.get(), c.capacity), c.result);
    // Header errors have to be found before the first write, so the whole block must still hold
    // its fill.
    if (c.untouched) {
      for (size_t i = 0; i < c.capacity; ++i) ASSERT_EQ(out.bytes[i], 0xEE) << i;
    }
  }
}

TEST(TX0, ForwardRowReferenceReadsWhatTheBlockHolds) {
  // With a pitch below 8 a row reference can point at bytes not yet produced; they are read
  // as the block holds them, byte by byte.
  const Bytes s = stream(2, 2, {1, 2, 0x7C});  // from i - 2 + 7 = 7
  // A fill unlike any stream byte shows that the copied values came from positions 7 and 8 of the
  // block.
  Output out(16, 0x55);
  ASSERT_EQ(DecodeTX0(s.data(), s.size(), out.bytes.get(), out.size), 4);
  EXPECT_EQ(out.prefix(4), (Bytes{1, 2, 0x55, 0x55}));
}

TEST(TX0, RandomStreamsMatchTheByteByByteDecoder) {
  // Streams that start with literal rows (so that the fast path gets reached) and go on with
  // random instructions; the result and the whole block must equal the plain decoder's.
  std::mt19937 rng(20240601);
  int successes = 0;
  for (int round = 0; round < 600; ++round) {
    // Plain remainders of mt19937 output, whose sequence the standard fixes, keep the streams the
    // same with every standard library; the library distributions would not.
    const int16_t pitch = int16_t(1 + rng() % 64);
    const int16_t rows = int16_t(1 + rng() % 40);
    Bytes body = {uint8_t(rng()), uint8_t(rng())};
    // With the two stored bytes, the lead reaches 2 * pitch + 42, beyond the farthest backward
    // reach of 2 * pitch + 8. Every fourth round has no lead, so early bad references occur too.
    const size_t lead = round % 4 == 0 ? 0 : size_t(2 * pitch + 40);
    for (size_t done = 0; done < lead;) {
      const size_t len = std::min<size_t>(32, lead - done);
      body.push_back(uint8_t(0xE0 | (len - 1)));
      for (size_t j = 0; j < len; ++j) body.push_back(uint8_t(rng()));
      done += len;
    }
    const size_t tail = rng() % 600;
    for (size_t j = 0; j < tail; ++j) body.push_back(uint8_t(rng()));
    const Bytes s = stream(pitch, rows, body);
    const size_t n = size_t(pitch) * size_t(rows);
    // Every third round leaves no spare room beyond N (or 2), which makes an overrunning last
    // instruction fail; the others get up to 399 bytes.
    const size_t capacity = std::max<size_t>(n, 2) + (round % 3 == 0 ? 0 : rng() % 400);
    // Both blocks need the same fill, since forward references can copy it into the output and the
    // comparison covers unwritten bytes.
    Output fast(capacity, 0x11), plain(capacity, 0x11);
    const int32_t got = DecodeTX0(s.data(), s.size(), fast.bytes.get(), capacity);
    const int32_t want = reference_decode(s, plain.bytes.get(), capacity);
    ASSERT_EQ(got, want) << "round " << round;
    // After a failure only the result codes have to agree; the partly written blocks are not
    // compared.
    if (want == int32_t(n)) {
      ++successes;
      ASSERT_EQ(fast.prefix(capacity), plain.prefix(capacity)) << "round " << round;
    }
  }
  // Guards the test itself: if nearly all streams failed, the blocks would hardly ever be
  // compared.
  EXPECT_GT(successes, 100);
}
