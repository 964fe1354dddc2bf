#include "platform/cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFF;

// Decoding table for every single-byte and double-byte code, built once through iconv so
// that the mapping is exactly iconv's CP932.
struct DecodeTable {
  std::array<uint32_t, 256> single{};
  std::vector<uint32_t> pair;  // index (lead << 8) | trail

  DecodeTable() : pair(65536, kInvalid) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    auto conv = [&](const char* in, size_t n) -> uint32_t {
      if (cd == iconv_t(-1)) return kInvalid;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char* src = const_cast<char*>(in);
      size_t left = n;
      uint32_t out[2] = {0, 0};
      char* dst = reinterpret_cast<char*>(out);
      size_t room = sizeof(out);
      if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) || left != 0 || room != 4) return kInvalid;
      return out[0];
    };
    for (int b = 0; b < 256; ++b) {
      char c = char(b);
      single[b] = is_lead_byte(uint8_t(b)) ? kInvalid : conv(&c, 1);
    }
    for (int lead = 0; lead < 256; ++lead) {
      if (!is_lead_byte(uint8_t(lead))) continue;
      if (ConvertRow(cd, lead)) continue;
      for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
        char two[2] = {char(lead), char(trail)};
        pair[(lead << 8) | trail] = conv(two, 2);
      }
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
  }

  static constexpr int kFirstTrail = 0x40, kLastTrail = 0xFC, kTrails = kLastTrail - kFirstTrail + 1;

  // The pairs of one lead byte in one pass of iconv, which is what makes the table quick
  // to build at start-up (one call per pair took about 25 ms). A pair without a character
  // stops the pass and is skipped. False, with nothing written, whenever iconv does
  // anything but one character per pair: the row is then built pair by pair.
  bool ConvertRow(iconv_t cd, int lead) {
    if (cd == iconv_t(-1)) return false;
    char in[2 * kTrails];
    for (int t = 0; t < kTrails; ++t) {
      in[2 * t] = char(lead);
      in[2 * t + 1] = char(kFirstTrail + t);
    }
    std::array<uint32_t, kTrails> out;
    out.fill(kInvalid);
    size_t done = 0;  // pairs handled
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (done < size_t(kTrails)) {
      char* src = in + 2 * done;
      size_t left = 2 * (kTrails - done);
      char* dst = reinterpret_cast<char*>(out.data() + done);
      size_t room = 4 * (kTrails - done);
      size_t r = iconv(cd, &src, &left, &dst, &room);
      size_t consumed = size_t(src - (in + 2 * done)), produced = (4 * (kTrails - done) - room) / 4;
      if (consumed % 2 != 0 || produced != consumed / 2) return false;
      done += produced;
      if (r != size_t(-1)) break;
      if (errno != EILSEQ && errno != EINVAL) return false;
      out[done] = kInvalid;  // the pair without a character
      ++done;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (done != size_t(kTrails)) return false;
    for (int t = 0; t < kTrails; ++t) pair[(lead << 8) | (kFirstTrail + t)] = out[size_t(t)];
    return true;
  }
};

const DecodeTable& table() {
  static const DecodeTable t;
  return t;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Decodes one character at s[i]; advances i. Undecodable bytes come back as 0x110000 + byte
// so that comparisons still tell them apart. A lead and a trail byte without a character
// (0x85 0x62) are still one character, 0x120000 + the pair: taking the trail byte on its
// own would fold it as a letter and make another pair of it, and split a path at a 0x5C
// that the file system reads as part of its character.
uint32_t decode_at(std::string_view s, size_t& i) {
  const DecodeTable& t = table();
  uint8_t b = uint8_t(s[i]);
  if (is_lead_byte(b) && i + 1 < s.size()) {
    const uint32_t pair = uint32_t(b) << 8 | uint8_t(s[i + 1]);
    uint32_t cp = t.pair[pair];
    if (cp != kInvalid) {
      i += 2;
      return cp;
    }
    if (is_trail_byte(uint8_t(s[i + 1]))) {
      i += 2;
      return 0x120000 + pair;
    }
  }
  ++i;
  uint32_t cp = t.single[b];
  return cp == kInvalid ? 0x110000 + b : cp;
}

uint32_t fold_upper(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp >= 0xFF41 && cp <= 0xFF5A) return cp - 32;                 // full-width Latin
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;       // Latin-1
  if (cp >= 0x03B1 && cp <= 0x03C9 && cp != 0x03C2) return cp - 32; // Greek
  if (cp >= 0x0430 && cp <= 0x044F) return cp - 32;                 // Cyrillic
  if (cp == 0x0451) return 0x0401;
  return cp;
}

}  // namespace

size_t last_path_separator(std::string_view s) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    if (is_lead_byte(b) && i + 1 < s.size()) {
      i += 2;
      continue;
    }
    if (b == '\\' || b == ':') found = i;
    ++i;
  }
  return found;
}

uint8_t ascii_fold_upper(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 32) : b; }

std::string ascii_fold_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(ascii_fold_upper(uint8_t(c)));
  return out;
}

std::string ansi_upper_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    uint32_t cp = decode_at(s, i);
    uint32_t up = fold_upper(cp);
    if (up == cp || i - start != (cp < 0x80 ? 1u : 2u)) {
      out.append(s.substr(start, i - start));
      continue;
    }
    uint32_t code = unicode_to_cp932_char(up);
    if (code == 0) {
      out.append(s.substr(start, i - start));
    } else if (code > 0xFF) {
      out.push_back(char(code >> 8));
      out.push_back(char(code & 0xFF));
    } else {
      out.push_back(char(code));
    }
  }
  return out;
}

int ansi_compare_text(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    uint32_t ca = fold_upper(decode_at(a, i));
    uint32_t cb = fold_upper(decode_at(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string cp932_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3 / 2);
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = decode_at(s, i);
    append_utf8(out, cp >= 0x110000 ? 0xFFFD : cp);
  }
  return out;
}

std::string utf8_to_cp932(std::string_view s) {
  std::string out;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == iconv_t(-1)) return std::string(s);
  char* src = const_cast<char*>(s.data());
  size_t left = s.size();
  char buf[256];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof(buf);
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, size_t(dst - buf));
    if (r == size_t(-1)) {
      if (errno == E2BIG) continue;
      // Skip one UTF-8 character that has no CP932 form.
      out.push_back('?');
      size_t n = 1;
      while (n < left && (uint8_t(src[n]) & 0xC0) == 0x80) ++n;
      src += n;
      left -= n;
    }
  }
  iconv_close(cd);
  return out;
}

uint32_t cp932_char_to_unicode(uint32_t code) {
  const DecodeTable& t = table();
  uint32_t cp = code <= 0xFF ? t.single[code] : (code <= 0xFFFF ? t.pair[code] : kInvalid);
  return cp == kInvalid ? 0 : cp;
}

uint32_t unicode_to_cp932_char(uint32_t cp) {
  std::string utf8;
  append_utf8(utf8, cp);
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == iconv_t(-1)) return 0;
  char* src = utf8.data();
  size_t left = utf8.size();
  unsigned char out[4] = {};
  char* dst = reinterpret_cast<char*>(out);
  size_t room = sizeof(out);
  size_t r = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (r == size_t(-1) || left != 0) return 0;
  size_t n = sizeof(out) - room;
  if (n == 1) return out[0];
  if (n == 2) return (uint32_t(out[0]) << 8) | out[1];
  return 0;
}

}  // namespace platform
