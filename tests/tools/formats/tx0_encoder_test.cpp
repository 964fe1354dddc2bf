/*
 * Checks the TX0 encoder in two ways: its streams must decode back to the same bytes, and data
 * built to repeat in one particular manner must be encoded with the matching kind of reference.
 * For the second, instruction_kinds walks the stream by itself, following opcodes and lengths
 * without producing output. Random data comes from fixed seeds, so each run sees the same bytes.
 */
#include "tools/formats/tx0_encoder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/presentation/image/tx0.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The kinds of instruction in a stream, counted.
std::map<std::string, int> instruction_kinds(const Bytes& s, size_t n) {
  std::map<std::string, int> kinds;
  // The walk starts behind ten stream bytes with two output bytes already counted; i tracks the
  // output length and ends the walk at n.
  size_t pos = 10, i = 2;
  while (i < n && pos < s.size()) {
    const uint8_t op = s[pos++];
    size_t k;
    if (op >= 0xE0) {
      // 0xE0 stands for 1 literal byte and 0xFF for 32; the literals follow the opcode and are
      // skipped.
      k = (op & 31) + 1u;
      pos += k;
      ++kinds["literal"];
    } else if (op >= 0xC0) {
      // Two operand bytes follow, and the length is the second.
      k = s[pos + 1];
      pos += 2;
      ++kinds["far"];
    } else if (op < 0x40) {
      // Low bits 0 to 6 mean lengths 2 to 8; 7 takes the length from the next byte.
      k = (op & 7) == 7 ? s[pos++] : (op & 7) + 2u;
      ++kinds["near"];
    } else {
      // The same with two bits: 0 to 2 mean lengths 2 to 4, and 3 reads a byte.
      k = (op & 3) == 3 ? s[pos++] : (op & 3) + 2u;
      ++kinds[op < 0x80 ? "row above" : "two rows above"];
    }
    i += k;
  }
  return kinds;
}

Bytes noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = uint8_t(rng());
  return b;
}

}  // namespace

TEST(TX0Encoder, RoundTripsThroughTheDecoder) {
  std::mt19937 rng(7);
  auto picture = [&](int pitch, int rows) {
    // Flat areas, a gradient, repeated rows and a noisy band, like a drawn background.
    Bytes b(size_t(pitch) * rows);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < pitch; ++x) {
        uint8_t v = x < pitch / 3 ? 40 : uint8_t(x / 3 + y / 2);
        if (y % 7 == 3 && x > pitch / 2) v = uint8_t(rng() & 0x0F);
        b[size_t(y) * pitch + x] = v;
      }
    return b;
  };
  struct Case {
    const char* name;
    int pitch, rows;
    Bytes data;
  } cases[] = {
      {"noise", 64, 40, noise(64 * 40, 1)},
      {"flat", 2400, 30, Bytes(2400 * 30, 0x80)},
      {"picture", 2400, 60, picture(2400, 60)},
      {"narrow picture", 12, 300, picture(12, 300)},
      {"pitch 1", 1, 500, picture(1, 500)},
      {"pitch 3", 3, 200, picture(3, 200)},
      {"two bytes", 2, 1, {9, 8}},
      {"one byte", 1, 1, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes s = tools::EncodeTX0(c.data, c.pitch, c.rows);
    const size_t n = c.data.size();
    // The stream ends on N exactly, so a block of N bytes (two at least) holds its output.
    const size_t capacity = std::max<size_t>(n, 2);
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    ASSERT_EQ(DecodeTX0(s.data(), s.size(), out.get(), capacity), int32_t(n));
    EXPECT_EQ(Bytes(out.get(), out.get() + n), c.data);
  }
}

TEST(TX0Encoder, UsesTheReferenceThatFits) {
  auto repeat = [](const Bytes& unit, size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = unit[i % unit.size()];
    return b;
  };
  const Bytes row = noise(40, 3);
  Bytes two_rows = noise(80, 4);  // rows repeating every second row
  // The 80 noisy bytes are two rows at pitch 40, so a row differs from the one above but equals
  // the one two above.
  two_rows = repeat(two_rows, 80 * 20);
  struct Case {
    const char* name;
    int pitch, rows;
    Bytes data;
    const char* kind;
    // Upper bound on the stream; noise is allowed 1024 literals, 10 leading bytes, 32 opcodes for
    // runs of 32 and 1 spare, 1067 in all.
    size_t max_size;
  } cases[] = {
      // One row, so that no row reference competes.
      {"a 3-byte period", 1200, 1, repeat(noise(3, 5), 1200), "near", 40},
      {"a 20-byte period", 1200, 1, repeat(noise(20, 6), 1200), "far", 80},
      {"equal rows", 40, 30, repeat(row, 1200), "row above", 80},
      {"rows equal to the one two above", 40, 40, two_rows, "two rows above", 160},
      {"noise", 64, 16, noise(1024, 7), "literal", 1024 + 10 + 1024 / 32 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes s = tools::EncodeTX0(c.data, c.pitch, c.rows);
    // A kind that did not occur reads as 0 from the map and fails here.
    EXPECT_GT(instruction_kinds(s, c.data.size())[c.kind], 0);
    EXPECT_LE(s.size(), c.max_size);
  }
}

TEST(TX0Encoder, RejectsGeometryTheStreamCannotHold) {
  const Bytes data(100);
  EXPECT_THROW(tools::EncodeTX0(data, 0, 1), std::invalid_argument);
  EXPECT_THROW(tools::EncodeTX0(data, 1, 0), std::invalid_argument);
  EXPECT_THROW(tools::EncodeTX0(data, 32768, 1), std::invalid_argument);
}
