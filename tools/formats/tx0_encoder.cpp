#include "tools/formats/tx0_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/le.h"

namespace tools {

namespace {

constexpr size_t kMaxCount = 255;
constexpr size_t kMinCopy = 4, kMinCopyInRun = 6;

struct Match {
  size_t length = 0;
  size_t cost = 0;  // stream bytes
  uint8_t op = 0;
  bool has_count = false;
  bool far = false;
};

size_t match_length(const uint8_t* data, size_t n, size_t i, size_t s) {
  // Overlapping sources are fine: the decoder copies byte by byte, so data[s + j] is already
  // the output byte when j reaches past i - s.
  const size_t limit = std::min(kMaxCount, n - i);
  size_t len = 0;
  while (len < limit && data[s + len] == data[i + len]) ++len;
  return len;
}

void consider(Match& best, const Match& m) {
  if (m.length < 2 || m.cost > m.length) return;
  if (m.length > best.length || (m.length == best.length && m.cost < best.cost)) best = m;
}

// The longest copy that can produce the bytes at i, the cheapest among equals.
Match best_match(const uint8_t* data, size_t n, size_t p, size_t i) {
  Match best;
  // A copy of every byte that one instruction can take, at the lowest cost such a copy can
  // have, cannot be bettered: flat areas stop searching at their first candidate.
  const size_t limit = std::min(kMaxCount, n - i);
  auto unbeatable = [&] { return best.length == limit && best.cost == (limit <= 8 ? 1u : 2u); };
  for (size_t d = 1; d <= 32 && d <= i; ++d) {
    Match m;
    m.length = match_length(data, n, i, i - d);
    if (m.length < 2) continue;
    if (d <= 8) {
      if (m.length <= 8) {
        m.op = uint8_t(((d - 1) << 3) | (m.length - 2));
        m.cost = 1;
      } else {
        m.op = uint8_t(((d - 1) << 3) | 7);
        m.has_count = true;
        m.cost = 2;
      }
    } else {
      m.op = uint8_t(0xC0 | (d - 1));
      m.far = true;
      m.cost = 3;
    }
    consider(best, m);
    if (unbeatable()) return best;
  }
  for (size_t up = 1; up <= 2; ++up) {
    const size_t back = up * p;
    for (int o = -8; o <= 7; ++o) {
      // Only sources behind the write position and inside the output.
      const int64_t s = int64_t(i) - int64_t(back) + o;
      if (s < 0 || s >= int64_t(i)) continue;
      Match m;
      m.length = match_length(data, n, i, size_t(s));
      if (m.length < 2) continue;
      const uint8_t base = up == 1 ? 0x40 : 0x80;
      if (m.length <= 4) {
        m.op = uint8_t(base | ((o + 8) << 2) | (m.length - 2));
        m.cost = 1;
      } else {
        m.op = uint8_t(base | ((o + 8) << 2) | 3);
        m.has_count = true;
        m.cost = 2;
      }
      consider(best, m);
      if (unbeatable()) return best;
    }
  }
  return best;
}

}  // namespace

std::vector<uint8_t> EncodeTX0(const uint8_t* data, int32_t pitch, int32_t rows) {
  if (pitch <= 0 || rows <= 0 || pitch > 32767 || rows > 32767)
    throw std::invalid_argument("TX0 pitch and rows must be 1..32767");
  const size_t p = size_t(pitch);
  const size_t n = p * size_t(rows);
  std::vector<uint8_t> out = {'T', 'X', '0', '4'};
  platform::put_i16(out, int16_t(pitch));
  platform::put_i16(out, int16_t(rows));
  out.push_back(data[0]);
  out.push_back(n > 1 ? data[1] : 0);

  std::vector<uint8_t> literals;
  auto flush = [&] {
    if (literals.empty()) return;
    out.push_back(uint8_t(0xE0 | (literals.size() - 1)));
    out.insert(out.end(), literals.begin(), literals.end());
    literals.clear();
  };

  size_t i = 2;
  while (i < n) {
    const Match best = best_match(data, n, p, i);
    // Short copies save a byte or two but cost the decoder a whole instruction each, and one
    // inside a literal run splits the run: take a copy from 4 bytes on, from 6 inside a run,
    // and not when the next position starts a clearly longer one.
    bool take = best.length >= (literals.empty() ? kMinCopy : kMinCopyInRun);
    if (take && i + 1 < n && best_match(data, n, p, i + 1).length > best.length + 1) take = false;
    if (!take) {
      literals.push_back(data[i++]);
      if (literals.size() == 32) flush();
      continue;
    }
    flush();
    out.push_back(best.op);
    if (best.far) {
      out.push_back(0);
      out.push_back(uint8_t(best.length));
    } else if (best.has_count) {
      out.push_back(uint8_t(best.length));
    }
    i += best.length;
  }
  flush();
  return out;
}

}  // namespace tools
