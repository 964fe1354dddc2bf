/*
 * Converts scenario source text to archive bytes and back. Going in, each line is tokenized, its
 * operands are read and checked in order, and an encoder looked up by mnemonic builds the record,
 * which then gets its length byte. Coming out, records are walked by that length byte, put into
 * words by describe and assembled again as a test; a line that does not give back the same bytes
 * is replaced by raw hex. An encoder and its branch in describe must therefore agree on every
 * offset, or the record loses its readable form.
 */
#include "tools/scnasm/scn_asm.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/cp932.h"
#include "platform/le.h"
#include "tools/formats/arc_reader.h"
#include "tools/formats/arc_writer.h"

namespace tools {

using platform::put_i16;
using platform::put_i32;
using platform::put_u16;
using platform::put_u32;
using platform::put_u8;
using Bytes = std::vector<uint8_t>;

namespace {

// The length is stored in one byte and counts that byte too, so opcode and payload together have
// at most 254 bytes.
constexpr size_t kMaxRecord = 255;
// Table sizes in bytes, used when the source has no flgtbl or regtbl line. The disassembler leaves
// out a table of exactly this many zeros, so changing a size also changes what a source without
// the directive means.
constexpr size_t kDefaultFlagTable = 1024;
constexpr size_t kDefaultRegisterTable = 2048;
// The tables are archive entries beside the scenario files and are recognised by name alone, which
// is why a file directive may not use these names.
const char kFlagTableName[] = "FlgTbl";
const char kRegisterTableName[] = "RegTbl";

// ---------------------------------------------------------------------------------------
// Source text: tokens and operands.

struct Token {
  // The kind survives the removal of the quotes, so a quoted "12" is never accepted where a number
  // is expected, nor a bare word where a string is.
  enum Kind { Word, String, Char } kind;
  std::string text;  // a word as written; a string's or character's bytes (CP932)
};

// Picks the shortest form by range. For example 0x3042 takes three bytes: 0xE0 | 3, 0x80 | 1 and
// 0x80 | 2, that is E3 81 82.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 character at s[i]; 0 and no advance when malformed.
uint32_t next_utf8(std::string_view s, size_t& i) {
  // The lead byte tells how many continuation bytes follow; a continuation byte in first place
  // gives -1. The length check comes before those bytes are read, so a character cut off by the
  // end of the line is malformed rather than read past the view.
  uint8_t b = uint8_t(s[i]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + size_t(extra) >= s.size()) return 0;
  uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    uint8_t c = uint8_t(s[i + size_t(k)]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Zero is the failure value, so a sequence that decodes to zero has to count as malformed as
  // well.
  if (cp == 0) return 0;
  i += size_t(extra) + 1;
  return cp;
}

// Returns -1 for a character that is no hex digit. Decimal numbers use it too: parse_number
// compares the result with its base.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line into tokens; false with a message on a malformed string or character.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  // An empty or comment-only line succeeds with no tokens, so callers test for that before looking
  // at the first one. A semicolon or # starts a comment only outside quotes, and a carriage return
  // counts as a blank, so CRLF text works.
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == ';' || c == '#') {
      break;
    } else if (c == '"' || c == '\'') {
      char quote = c;
      std::string bytes;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i];
        if (d == quote) {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\') {
          // A backslash at the very end of the line leaves the string open and is reported below
          // as unterminated.
          if (i + 1 >= line.size()) break;
          char e = line[i + 1];
          if (e == '"' || e == '\\' || e == '\'') {
            bytes += e;
            i += 2;
          } else if (e == 'x' && i + 3 < line.size() && hex_digit(line[i + 2]) >= 0 &&
                     hex_digit(line[i + 3]) >= 0) {
            // Puts the byte in as it is, without a character set conversion, so a string can hold
            // bytes that have no Unicode form. Exactly two digits are taken: "\x41B" is the byte
            // 0x41 followed by the letter B.
            bytes += char(hex_digit(line[i + 2]) * 16 + hex_digit(line[i + 3]));
            i += 4;
          } else {
            error = "unknown escape in a string";
            return false;
          }
          continue;
        }
        if (uint8_t(d) < 0x80) {
          bytes += d;
          ++i;
          continue;
        }
        // next_utf8 moves i past the character, so its start is kept for quoting the character in
        // the message below.
        size_t at = i;
        uint32_t cp = next_utf8(line, i);
        if (cp == 0) {
          error = "malformed UTF-8";
          return false;
        }
        uint32_t code = platform::unicode_to_cp932_char(cp);
        if (code == 0) {
          error = "\"" + std::string(line.substr(at, i - at)) + "\" has no CP932 form";
          return false;
        }
        // A double-byte character is stored lead byte first: the code 0x82A0 becomes 82 A0. Codes
        // up to 0xFF, such as half-width katakana, take one byte.
        if (code > 0xFF) bytes += char(code >> 8);
        bytes += char(code & 0xFF);
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
      // The count is of CP932 bytes, not of characters as typed, so a double-byte character in
      // single quotes is refused, as is an empty pair.
      if (quote == '\'' && bytes.size() != 1) {
        error = "a character is one byte";
        return false;
      }
      out.push_back({quote == '"' ? Token::String : Token::Char, bytes});
    } else {
      // A quote ends a word just as a blank does, so a string may follow its mnemonic without a
      // space between them.
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
             line[i] != '\'' && line[i] != ';' && line[i] != '#')
        ++i;
      out.push_back({Token::Word, std::string(line.substr(start, i - start))});
    }
  }
  return true;
}

// Reads the operands of one line in order; the first error sticks.
class Operands {
 public:
  // Keeps a reference to the tokens, which must outlive this object. Reading starts at first,
  // which the callers set to 1 to pass over the mnemonic.
  Operands(const std::vector<Token>& tokens, size_t first) : t_(tokens), i_(first) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // After a failure the readers return placeholders such as 0 or an empty string, so an encoder
  // can run on to its end without testing each operand. What it has built by then is worthless,
  // and encode_record drops it after checking ok once.
  void fail(const std::string& what) {
    if (error_.empty()) error_ = what;
  }
  bool at_end() const { return i_ >= t_.size(); }
  // Called when the encoder has finished, so a surplus operand is an error instead of being
  // silently ignored.
  void expect_end() {
    if (!at_end()) fail("unexpected operand \"" + t_[i_].text + "\"");
  }
  bool peek_word(const char* w) const { return !at_end() && t_[i_].kind == Token::Word && t_[i_].text == w; }

  std::string word(const char* what) {
    if (at_end() || t_[i_].kind != Token::Word) {
      fail(std::string("expected ") + what);
      return {};
    }
    return t_[i_++].text;
  }
  // Both limits are inclusive. The value is held in 64 bits so that one function can check signed
  // 32-bit fields as well as an unsigned one up to 0xFFFFFFFF. An earlier error also makes it
  // return 0, which keeps the narrowing casts of the callers within range.
  int64_t number(int64_t lo, int64_t hi, const char* what) {
    std::string w = word(what);
    if (!ok()) return 0;
    int64_t v = 0;
    if (!parse_number(w, v)) {
      fail(std::string("expected ") + what + ", got \"" + w + "\"");
      return 0;
    }
    if (v < lo || v > hi) {
      fail(std::string(what) + " " + w + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
      return 0;
    }
    return v;
  }
  std::string str(const char* what) {
    if (at_end() || t_[i_].kind != Token::String) {
      fail(std::string("expected a string: ") + what);
      return {};
    }
    const std::string& s = t_[i_++].text;
    // Texts end at a zero byte inside a record, so a \x00 in the middle would cut the text short
    // and shift the fields after it.
    if (s.find('\0') != std::string::npos) fail("a string cannot hold a NUL");
    return s;
  }
  uint8_t chr(const char* what) {
    if (at_end() || t_[i_].kind != Token::Char) {
      fail(std::string("expected a character: ") + what);
      return 0;
    }
    // The tokenizer lets only one-byte character tokens through, so the first byte is there and is
    // the whole value.
    return uint8_t(t_[i_++].text[0]);
  }
  bool is_char() const { return !at_end() && t_[i_].kind == Token::Char; }
  // Takes the rest of the line. Each word must be exactly two hex digits, so neither "0x1F" nor
  // "1F2E" is accepted here, unlike in number.
  Bytes hex_rest() {
    Bytes out;
    while (!at_end() && ok()) {
      std::string w = word("hex bytes");
      if (w.size() != 2 || hex_digit(w[0]) < 0 || hex_digit(w[1]) < 0) {
        fail("expected two hex digits, got \"" + w + "\"");
        break;
      }
      out.push_back(uint8_t(hex_digit(w[0]) * 16 + hex_digit(w[1])));
    }
    return out;
  }

  // Accepts a sign, then decimal or 0x digits: "-0x10" gives -16. The value is stored only on
  // success.
  static bool parse_number(const std::string& w, int64_t& v) {
    size_t i = 0;
    bool neg = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) neg = w[i++] == '-';
    if (i >= w.size()) return false;
    int base = 10;
    // At least one character has to follow the prefix. A bare "0x" therefore stays decimal and
    // fails at the x.
    if (w.size() - i > 2 && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X')) {
      base = 16;
      i += 2;
    }
    uint64_t acc = 0;
    for (; i < w.size(); ++i) {
      int d = hex_digit(w[i]);
      if (d < 0 || d >= base) return false;
      acc = acc * uint64_t(base) + uint64_t(d);
      // Stops long before the accumulator could wrap, so a very long digit string is refused
      // instead of turning into a small number. The limit is well above the 32-bit ranges the
      // encoders ask for.
      if (acc > (uint64_t(1) << 40)) return false;
    }
    v = neg ? -int64_t(acc) : int64_t(acc);
    return true;
  }

 private:
  const std::vector<Token>& t_;
  size_t i_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------
// Record encoders: each appends opcode and payload to rec.

void put_text(Bytes& rec, const std::string& s) {
  rec.insert(rec.end(), s.begin(), s.end());
  rec.push_back(0);
}
// The range is checked before the cast, so a value such as 40000 is reported rather than wrapping
// to a negative number.
int16_t s16(Operands& o, const char* what) { return int16_t(o.number(-32768, 32767, what)); }

using Encoder = std::function<void(Operands&, Bytes&)>;

// Appends a test after the sub-command number of .if or .ifnot. "reg 5 >= 10" becomes 'R' 'C' '>'
// '=' 05 00 0A 00. With "reg 6" on the right, the second byte is 'R' instead of 'C' and the last
// number is a register.
void encode_condition(Operands& o, Bytes& rec) {
  std::string kind = o.word("flag, reg or seen");
  if (kind == "flag") {
    rec.push_back('F');
    std::string sign = o.word("+ or -");
    if (sign != "+" && sign != "-") o.fail("a flag test takes + or -");
    rec.push_back(uint8_t(sign.empty() ? '+' : sign[0]));
    put_i16(rec, s16(o, "flag number"));
  } else if (kind == "reg") {
    int16_t a = s16(o, "register number");
    std::string op = o.word("comparison");
    static const std::map<std::string, std::pair<char, char>> ops = {
        {"=", {'=', 0}}, {"<", {'<', 0}}, {"<=", {'<', '='}}, {">", {'>', 0}}, {">=", {'>', '='}}};
    auto it = ops.find(op);
    // The code carries on after an unknown comparison, so the end iterator is tested again below,
    // where '=' merely stands in until the record is dropped.
    if (it == ops.end()) o.fail("comparison is one of = < <= > >=");
    // Looks at the word without taking it, because the right side may start directly with a
    // number.
    bool with_reg = o.peek_word("reg");
    if (with_reg) o.word("reg");
    int16_t b = s16(o, with_reg ? "register number" : "value");
    rec.push_back('R');
    rec.push_back(with_reg ? 'R' : 'C');
    rec.push_back(uint8_t(it == ops.end() ? '=' : it->second.first));
    // The second operator byte is written even for a one-character comparison, as zero, so the two
    // numbers keep their place.
    rec.push_back(uint8_t(it == ops.end() ? 0 : it->second.second));
    put_i16(rec, a);
    put_i16(rec, b);
  } else if (kind == "seen") {
    rec.push_back('@');
    put_text(rec, o.str("scenario file"));
  } else {
    o.fail("a test is flag, reg or seen");
  }
}

const std::map<std::string, Encoder>& record_encoders() {
  // Built once, on the first call, and shared afterwards. The helper lambdas hold t by reference
  // and are used only during this set-up; the encoders they store copy op and what, since those
  // parameters are gone once the helper returns.
  static const std::map<std::string, Encoder> table = [] {
    std::map<std::string, Encoder> t;
    auto bare = [&](const char* name, uint8_t op) { t[name] = [op](Operands&, Bytes& r) { r.push_back(op); }; };
    auto one_text = [&](const char* name, uint8_t op, const char* what) {
      t[name] = [op, what](Operands& o, Bytes& r) {
        r.push_back(op);
        put_text(r, o.str(what));
      };
    };
    auto one_s16 = [&](const char* name, uint8_t op, const char* what) {
      t[name] = [op, what](Operands& o, Bytes& r) {
        r.push_back(op);
        put_i16(r, s16(o, what));
      };
    };
    bare("nop", 0x00);
    one_s16("event", 0x01, "event value");
    t["msg"] = [](Operands& o, Bytes& r) {
      r.push_back(0x07);
      // The id is an unsigned 32-bit value, so the limit is given in 64 bits and ids above
      // 0x7FFFFFFF are accepted.
      put_u32(r, uint32_t(o.number(0, 0xFFFFFFFFll, "message id")));
    };
    one_text("text", 0x09, "text line");
    bare("page", 0x0A);
    one_text("goto", '!', "jump target");
    // Shares its opcode with goto and differs by the second '!', which describe looks for in order
    // to tell the two apart.
    t["call"] = [](Operands& o, Bytes& r) {
      r.push_back('!');
      r.push_back('!');
      put_text(r, o.str("call target"));
    };
    t["voice"] = [](Operands& o, Bytes& r) {
      r.push_back('#');
      r.insert(r.end(), 8, 0);
      r.push_back(uint8_t(int8_t(o.number(-128, 127, "speaker number"))));
      r.insert(r.end(), 3, 0);
      put_i32(r, int32_t(o.number(INT32_MIN, INT32_MAX, "voice length")));
      put_i32(r, int32_t(o.number(INT32_MIN, INT32_MAX, "voice offset")));
    };
    t["voicefile"] = [](Operands& o, Bytes& r) {
      r.push_back('#');
      r.insert(r.end(), 8, 0);
      r.push_back(uint8_t(int8_t(o.number(-128, 127, "speaker number"))));
      r.push_back(0);
      r.push_back(0xFF);
      r.insert(r.end(), 5, 0);
      put_text(r, o.str("voice file"));
    };
    // The opcode and a zero make a record of three bytes with its length byte; describe knows it
    // by that length.
    t["buttons"] = [](Operands& o, Bytes& r) {
      if (o.word("clear") != "clear") o.fail("buttons takes clear");
      r.push_back('$');
      r.push_back(0);
    };
    t["buttonorigin"] = [](Operands& o, Bytes& r) {
      r.push_back('$');
      r.push_back('[');
      for (const char* what : {"origin x", "origin y", "step x", "step y"}) put_i16(r, s16(o, what));
    };
    t["buttonremove"] = [](Operands& o, Bytes& r) {
      r.push_back('$');
      // The zeros fill the places of a button's x and y, so that '-' lands at offset 6, where the
      // label of an ordinary button would begin.
      put_i16(r, 0);
      put_i16(r, 0);
      r.push_back('-');
      put_text(r, o.str("button label"));
    };
    // After the two texts comes a kind letter directly followed by the name: imageset "abc" is
    // stored as 'M' and then abc. A layout has no letter, so its name starts where the letter
    // would be.
    t["button"] = [](Operands& o, Bytes& r) {
      r.push_back('$');
      put_i16(r, s16(o, "x"));
      put_i16(r, s16(o, "y"));
      put_text(r, o.str("label"));
      put_text(r, o.str("target"));
      std::string kind = o.word("layout, imageset, anim or pattern");
      std::string name = o.str("button source");
      if (kind == "imageset") r.push_back('M');
      else if (kind == "anim") r.push_back('A');
      else if (kind == "pattern") r.push_back('O');
      else if (kind != "layout") o.fail("button kind is layout, imageset, anim or pattern");
      // The player reads the first byte of a layout name as the kind.
      if (kind == "layout" && (name.empty() || name[0] == 'M' || name[0] == 'A' || name[0] == 'O'))
        o.fail("a layout name cannot be empty or begin with M, A or O");
      put_text(r, name);
    };
    t["speaker"] = [](Operands& o, Bytes& r) {
      r.push_back('%');
      put_text(r, o.str("speaker name"));
      put_text(r, o.str("face name"));
    };
    one_text("title", '&', "title");
    one_s16("effect", '*', "effect number");
    one_text("label", ':', "label name");
    one_text("host", '>', "host command");
    t["choice"] = [](Operands& o, Bytes& r) {
      r.push_back('?');
      put_text(r, o.str("choice label"));
      put_text(r, o.str("choice target"));
    };
    t["choices"] = [](Operands& o, Bytes& r) {
      if (o.word("clear") != "clear") o.fail("choices takes clear");
      r.push_back('?');
      r.push_back(0);
    };
    bare("return", '@');
    bare("returnff", 0xFF);
    t["regbutton"] = [](Operands& o, Bytes& r) {
      r.push_back('B');
      put_i16(r, s16(o, "register number"));
      put_text(r, o.str("sprite.pattern"));
      put_text(r, o.str("target"));
      put_text(r, o.str("label"));
    };
    one_s16("wait", 'C', "frame count");
    t["flag"] = [](Operands& o, Bytes& r) {
      r.push_back('F');
      // A quoted character writes that byte unchanged. It lets the disassembler state a record
      // whose sign is neither + nor - without falling back to raw.
      if (o.is_char()) {
        r.push_back(o.chr("sign"));
      } else {
        std::string sign = o.word("+ or -");
        if (sign != "+" && sign != "-") o.fail("flag takes + or -");
        r.push_back(uint8_t(sign.empty() ? '+' : sign[0]));
      }
      put_i16(r, s16(o, "flag number"));
    };
    t["layer"] = [](Operands& o, Bytes& r) {
      r.push_back('G');
      put_i16(r, s16(o, "layer"));
      put_i16(r, s16(o, "x"));
      put_i16(r, s16(o, "y"));
      put_text(r, o.str("image name"));
    };
    one_text("window", 'L', "window name");
    t["music"] = [](Operands& o, Bytes& r) {
      r.push_back('M');
      if (o.is_char()) {
        r.push_back(o.chr("mode"));
      } else {
        // The words stand for '=', '<' and '>'. Another mode byte can be given as a quoted
        // character, which is also how describe prints one it has no word for.
        std::string mode = o.word("play, fadein or fadeout");
        if (mode == "play") r.push_back('=');
        else if (mode == "fadein") r.push_back('<');
        else if (mode == "fadeout") r.push_back('>');
        else o.fail("music mode is play, fadein, fadeout or a character");
      }
      put_u16(r, uint16_t(o.number(0, 65535, "track")));
    };
    t["parts"] = [](Operands& o, Bytes& r) {
      r.push_back('P');
      std::string kind = o.word("pattern, anim or unit");
      if (kind == "pattern") {
        r.push_back('O');
        // A pattern has no mode, but the byte is written all the same, so the part name starts at
        // offset 4 for each of the three kinds.
        r.push_back(0);
      } else if (kind == "anim") {
        r.push_back('A');
        std::string mode = o.word("start, wait or stop");
        if (mode == "start") r.push_back(0);
        else if (mode == "wait") r.push_back('w');
        else if (mode == "stop") r.push_back('s');
        else o.fail("anim mode is start, wait or stop");
      } else if (kind == "unit") {
        r.push_back('M');
        std::string mode = o.word("draw or wipe");
        if (mode == "draw") r.push_back(0);
        else if (mode == "wipe") r.push_back('H');
        else o.fail("unit mode is draw or wipe");
      } else {
        o.fail("parts kind is pattern, anim or unit");
      }
      put_text(r, o.str("part name"));
    };
    t["reg"] = [](Operands& o, Bytes& r) {
      r.push_back('R');
      if (o.is_char()) {
        r.push_back(o.chr("operator"));
      } else {
        std::string op = o.word("+, - or =");
        if (op != "+" && op != "-" && op != "=") o.fail("reg takes +, - or =");
        r.push_back(uint8_t(op.empty() ? '=' : op[0]));
      }
      put_i16(r, s16(o, "register number"));
      put_i16(r, s16(o, "value"));
    };
    t["sound"] = [](Operands& o, Bytes& r) {
      r.push_back('W');
      put_i16(r, s16(o, "volume"));
      // Negative counts are stored in two's complement: -1 becomes 0xFF, and describe turns it
      // back through int8_t.
      r.push_back(uint8_t(int8_t(o.number(-128, 127, "repeat count"))));
      r.push_back(0);
      put_text(r, o.str("sound name"));
    };
    one_s16("show", '~', "transition number");
    t["raw"] = [](Operands& o, Bytes& r) {
      // The bytes given start at the opcode. encode_record still adds the length in front, so a
      // wrong length byte cannot be written this way; that takes the bytes directive.
      Bytes b = o.hex_rest();
      if (b.empty()) o.fail("raw needs at least the opcode");
      r.insert(r.end(), b.begin(), b.end());
    };

    // Dot sub-commands.
    auto dot_bare = [&](const char* name, uint8_t n) {
      // The mnemonic includes its leading dot. The record holds '.' and then the sub-command
      // number, so operands of these commands start at offset 3, one later than for a plain
      // opcode.
      t[name] = [n](Operands&, Bytes& r) {
        r.push_back('.');
        r.push_back(n);
      };
    };
    auto dot_text = [&](const char* name, uint8_t n, const char* what) {
      t[name] = [n, what](Operands& o, Bytes& r) {
        r.push_back('.');
        r.push_back(n);
        put_text(r, o.str(what));
      };
    };
    auto dot_u8 = [&](const char* name, uint8_t n) {
      t[name] = [n](Operands& o, Bytes& r) {
        r.push_back('.');
        r.push_back(n);
        r.push_back(uint8_t(o.number(0, 255, "value")));
      };
    };
    auto dot_s16 = [&](const char* name, uint8_t n) {
      t[name] = [n](Operands& o, Bytes& r) {
        r.push_back('.');
        r.push_back(n);
        put_i16(r, s16(o, "value"));
      };
    };
    dot_bare(".stop", 0);
    t[".if"] = [](Operands& o, Bytes& r) {
      r.push_back('.');
      r.push_back(1);
      encode_condition(o, r);
    };
    t[".ifnot"] = [](Operands& o, Bytes& r) {
      r.push_back('.');
      r.push_back(2);
      encode_condition(o, r);
    };
    dot_bare(".else", 3);
    dot_bare(".endif", 4);
    dot_bare(".choicewait", 5);
    dot_bare(".return", 6);
    dot_bare(".menuhide", 9);
    dot_bare(".menushow", 10);
    dot_bare(".hostflagoff", 11);
    dot_bare(".hostflagon", 12);
    dot_bare(".transoff", 13);
    dot_bare(".transon", 14);
    dot_bare(".timerbase", 16);
    t[".timerwait"] = [](Operands& o, Bytes& r) {
      r.push_back('.');
      r.push_back(17);
      put_i32(r, int32_t(o.number(INT32_MIN, INT32_MAX, "milliseconds")));
    };
    dot_text(".partsload", 18, "image-set file");
    dot_text(".partsfree", 19, "image-set file");
    dot_text(".menu", 20, "image-set file");
    dot_bare(".menuclose", 21);
    dot_text(".submenu", 22, "image-set file");
    dot_bare(".submenuclose", 23);
    dot_bare(".reshowwindows", 24);
    dot_bare(".reshow", 25);
    dot_u8(".gallery", 26);
    dot_text(".check", 27, "item name");
    dot_text(".uncheck", 28, "item name");
    dot_s16(".hostvalue", 29);
    dot_u8(".scenariolist", 30);
    dot_text(".ifseen", 31, "scenario file");
    dot_text(".ifnotseen", 32, "scenario file");
    dot_text(".disable", 33, "item name");
    dot_text(".query", 34, "query text");
    t[".movie"] = [](Operands& o, Bytes& r) {
      r.push_back('.');
      r.push_back(35);
      std::string mode = o.word("once or loop");
      if (mode != "once" && mode != "loop") o.fail("movie mode is once or loop");
      r.push_back(mode == "loop" ? 'L' : 0);
      put_text(r, o.str("movie name"));
    };
    dot_bare(".listreturn", 36);
    dot_bare(".swaplayers", 37);
    dot_s16(".ignore", 39);
    dot_bare(".cornerwait", 40);
    dot_text(".drawpart", 41, "part name");
    t[".scroll"] = [](Operands& o, Bytes& r) {
      r.push_back('.');
      r.push_back(42);
      for (const char* what : {"target x", "target y", "step x", "step y"}) put_i16(r, s16(o, what));
    };
    dot_bare(".animwait", 43);
    dot_bare(".clearwindows", 44);
    return t;
  }();
  return table;
}

// Encodes one record line (mnemonic first) into rec, with its length byte.
bool encode_record(const std::vector<Token>& tokens, Bytes& rec, std::string& error) {
  // Needs at least one token; both callers check that first.
  const std::string& name = tokens[0].text;
  Operands o(tokens, 1);
  Bytes body;
  auto it = record_encoders().find(name);
  // Named records win. Only a dot followed by digits alone goes on to the numeric form, which
  // covers sub-commands that have no name here: ".7 01 02" gives '.' 07 01 02.
  if (it != record_encoders().end()) {
    it->second(o, body);
  } else if (name.size() > 1 && name[0] == '.' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
    int64_t n = 0;
    if (!Operands::parse_number(name.substr(1), n) || n > 255) {
      error = "sub-command number out of range 0..255";
      return false;
    }
    body.push_back('.');
    body.push_back(uint8_t(n));
    Bytes rest = o.hex_rest();
    body.insert(body.end(), rest.begin(), rest.end());
  } else {
    error = "unknown record \"" + name + "\"";
    return false;
  }
  o.expect_end();
  if (!o.ok()) {
    error = o.error();
    return false;
  }
  // Checked before the length is narrowed to a byte; a body of 255 bytes would otherwise get the
  // length 0.
  if (body.size() + 1 > kMaxRecord) {
    error = "record of " + std::to_string(body.size() + 1) + " bytes is longer than 255";
    return false;
  }
  rec.clear();
  // The length includes itself: "wait 30" has the body 43 1E 00 and becomes 04 43 1E 00. rec is
  // changed only here, after the checks have passed.
  rec.push_back(uint8_t(body.size() + 1));
  rec.insert(rec.end(), body.begin(), body.end());
  return true;
}

// ---------------------------------------------------------------------------------------
// Disassembly.

std::string quote(const uint8_t* p, size_t n) {
  // Writes a string that tokenize reads back as the same bytes. Control bytes, line feeds among
  // them, come out as \xNN, so a record's text can never break its source line in two.
  std::string out = "\"";
  char buf[8];
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += char(b);
      ++i;
      continue;
    }
    if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      ++i;
      continue;
    }
    // A character is written as itself only when it comes back as the same bytes.
    uint32_t code = 0;
    size_t len = 0;
    // A lead byte in last place has no partner and is not looked up; it falls through to the
    // escape below.
    if (platform::is_lead_byte(b) && i + 1 < n) {
      code = uint32_t(b) << 8 | p[i + 1];
      len = 2;
    } else if (b >= 0xA1 && b <= 0xDF) {
      code = b;
      len = 1;
    }
    uint32_t cp = len ? platform::cp932_char_to_unicode(code) : 0;
    // Some CP932 characters have more than one code, and converting back yields only one of them.
    // A code that does not survive the round trip is escaped byte by byte so that the original
    // bytes are kept.
    if (cp >= 0x80 && platform::unicode_to_cp932_char(cp) == code) {
      append_utf8(out, cp);
      i += len;
      continue;
    }
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
    // Only one byte is passed, so the byte after a bad lead byte is judged afresh and may still
    // appear as a plain character.
    ++i;
  }
  return out + "\"";
}

std::string hex_list(const uint8_t* p, size_t n) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    if (i) out += ' ';
    out += buf;
  }
  return out;
}

std::string char_literal(uint8_t b) {
  // The quote and the backslash are written in hex, because the tokenizer gives both a meaning of
  // their own inside a literal.
  if (b >= 0x20 && b < 0x7F && b != '\'' && b != '\\') return std::string("'") + char(b) + "'";
  char buf[8];
  std::snprintf(buf, sizeof buf, "'\\x%02X'", b);
  return buf;
}

// Reads a record padded with zeros, so that decoders may look past its end; a decoding that
// does not describe the record exactly is caught by assembling it again.
class RecordReader {
 public:
  // Copies the record, length byte included, so offsets here match those in the record. A length
  // fits in one byte, so at least 257 zero bytes follow it, enough for describe to read fixed
  // fields of a record that is too short.
  RecordReader(const uint8_t* rec, size_t len) : len_(len) {
    std::memset(buf_, 0, sizeof buf_);
    std::memcpy(buf_, rec, len);
  }
  uint8_t u8(size_t off) const { return buf_[off]; }
  int16_t i16(size_t off) const { return platform::rd_i16(buf_ + off); }
  int32_t i32(size_t off) const { return platform::rd_i32(buf_ + off); }
  uint32_t u32(size_t off) const { return platform::rd_u32(buf_ + off); }
  std::string s16(size_t off) const { return std::to_string(i16(off)); }
  // The text at off inside the record, quoted; the offset after its NUL goes to next.
  std::string text(size_t off, size_t* next = nullptr) const {
    size_t end = off;
    while (end < len_ && buf_[end]) ++end;
    // Points just past the terminator. If the text ran to the end of the record without one, this
    // lies outside the record and later reads find zeros.
    if (next) *next = end + 1;
    return quote(buf_ + off, end > off ? end - off : 0);
  }

 private:
  uint8_t buf_[512];
  size_t len_;
};

// Offsets are those of the whole record: length, '.', sub-command number, then the kind at 3. An
// unknown kind gives an empty string, which makes the caller fall back to raw.
std::string describe_condition(const RecordReader& r) {
  uint8_t kind = r.u8(3);
  if (kind == 'F') return std::string("flag ") + (r.u8(4) == '-' ? "-" : "+") + " " + r.s16(5);
  if (kind == '@') return "seen " + r.text(4);
  if (kind == 'R') {
    std::string op(1, char(r.u8(5)));
    if (r.u8(6) == '=') op += '=';
    return "reg " + r.s16(7) + " " + op + " " + (r.u8(4) == 'R' ? "reg " : "") + r.s16(9);
  }
  return {};
}

// The source line of one record, or "" when only raw can state it.
std::string describe(const uint8_t* rec, size_t len) {
  // rec[0] is the length and rec[1] the opcode, so at least two bytes are needed. The branches do
  // not check the record for stray or missing bytes; they give their best reading and leave the
  // proof to record_line.
  RecordReader r(rec, len);
  size_t next = 0;
  switch (rec[1]) {
    case 0x00: return "nop";
    case 0x01: return "event " + r.s16(2);
    case 0x07: return "msg " + std::to_string(r.u32(2));
    case 0x09: return "text " + r.text(2);
    case 0x0A: return "page";
    case '!':
      if (r.u8(2) == '!') return "call " + r.text(3);
      return "goto " + r.text(2);
    case '#':
      if (r.u8(10) == 0xFF) return "voicefile " + std::to_string(int8_t(r.u8(8))) + " " + r.text(16);
      return "voice " + std::to_string(int8_t(r.u8(8))) + " " + std::to_string(r.i32(12)) + " " +
             std::to_string(r.i32(16));
    case '$': {
      if (len == 3) return "buttons clear";
      // These marker tests can mistake an ordinary button: x = 91 has the low byte 0x5B, which is
      // '['. The line then fails the comparison in record_line, unless it happens to give the same
      // bytes, and the record is printed as raw.
      if (r.u8(2) == '[') return "buttonorigin " + r.s16(3) + " " + r.s16(5) + " " + r.s16(7) + " " + r.s16(9);
      if (r.u8(6) == '-') return "buttonremove " + r.text(7);
      std::string label = r.text(6, &next);
      std::string target = r.text(next, &next);
      uint8_t kind = r.u8(next);
      std::string head = "button " + r.s16(2) + " " + r.s16(4) + " " + label + " " + target + " ";
      if (kind == 'M') return head + "imageset " + r.text(next + 1);
      if (kind == 'A') return head + "anim " + r.text(next + 1);
      if (kind == 'O') return head + "pattern " + r.text(next + 1);
      // Without a kind letter, the byte at next is already the first one of the layout name, so
      // the text starts there and not one later.
      return head + "layout " + r.text(next);
    }
    case '%': {
      std::string name = r.text(2, &next);
      return "speaker " + name + " " + r.text(next);
    }
    case '&': return "title " + r.text(2);
    case '*': return "effect " + r.s16(2);
    case ':': return "label " + r.text(2);
    case '>': return "host " + r.text(2);
    case '?': {
      if (len == 3) return "choices clear";
      std::string label = r.text(2, &next);
      return "choice " + label + " " + r.text(next);
    }
    case '@': return "return";
    case 0xFF: return "returnff";
    case 'B': {
      std::string source = r.text(4, &next);
      std::string target = r.text(next, &next);
      return "regbutton " + r.s16(2) + " " + source + " " + target + " " + r.text(next);
    }
    case 'C': return "wait " + r.s16(2);
    case 'F': {
      uint8_t sign = r.u8(2);
      std::string s = sign == '+' || sign == '-' ? std::string(1, char(sign)) : char_literal(sign);
      return "flag " + s + " " + r.s16(3);
    }
    case 'G': return "layer " + r.s16(2) + " " + r.s16(4) + " " + r.s16(6) + " " + r.text(8);
    case 'L': return "window " + r.text(2);
    case 'M': {
      uint8_t m = r.u8(2);
      // A mode without a word is printed as a quoted character, the form the music encoder accepts
      // in its place.
      std::string mode = m == '=' ? "play" : m == '<' ? "fadein" : m == '>' ? "fadeout" : char_literal(m);
      return "music " + mode + " " + std::to_string(r.u8(3) | r.u8(4) << 8);
    }
    case 'P': {
      uint8_t kind = r.u8(2), mode = r.u8(3);
      if (kind == 'O') return "parts pattern " + r.text(4);
      if (kind == 'A')
        return std::string("parts anim ") + (mode == 'w' ? "wait " : mode == 's' ? "stop " : "start ") + r.text(4);
      if (kind == 'M') return std::string("parts unit ") + (mode == 'H' ? "wipe " : "draw ") + r.text(4);
      return {};
    }
    case 'R': {
      uint8_t op = r.u8(2);
      std::string s = op == '+' || op == '-' || op == '=' ? std::string(1, char(op)) : char_literal(op);
      return "reg " + s + " " + r.s16(3) + " " + r.s16(5);
    }
    case 'W': return "sound " + r.s16(2) + " " + std::to_string(int8_t(r.u8(4))) + " " + r.text(6);
    case '~': return "show " + r.s16(2);
    case '.': break;
    default: return {};
  }
  // Dot sub-commands.
  static const std::map<int, const char*> bare = {
      {0, ".stop"},           {3, ".else"},         {4, ".endif"},         {5, ".choicewait"},
      {6, ".return"},         {9, ".menuhide"},     {10, ".menushow"},     {11, ".hostflagoff"},
      {12, ".hostflagon"},    {13, ".transoff"},    {14, ".transon"},      {16, ".timerbase"},
      {21, ".menuclose"},     {23, ".submenuclose"}, {24, ".reshowwindows"}, {25, ".reshow"},
      {36, ".listreturn"},    {37, ".swaplayers"},  {40, ".cornerwait"},   {43, ".animwait"},
      {44, ".clearwindows"}};
  static const std::map<int, const char*> texts = {
      {18, ".partsload"}, {19, ".partsfree"}, {20, ".menu"},     {22, ".submenu"}, {27, ".check"},
      {28, ".uncheck"},   {31, ".ifseen"},    {32, ".ifnotseen"}, {33, ".disable"}, {34, ".query"},
      {41, ".drawpart"}};
  // A dot record of only two bytes reads 0 from the padding and is taken for .stop. That assembles
  // to three bytes, so the record comes out as "raw 2E".
  int n = r.u8(2);
  if (auto it = bare.find(n); it != bare.end()) return it->second;
  if (auto it = texts.find(n); it != texts.end()) return std::string(it->second) + " " + r.text(3);
  switch (n) {
    case 1:
    case 2: {
      std::string test = describe_condition(r);
      return test.empty() ? std::string() : std::string(n == 1 ? ".if " : ".ifnot ") + test;
    }
    case 17: return ".timerwait " + std::to_string(r.i32(3));
    case 26: return ".gallery " + std::to_string(r.u8(3));
    case 29: return ".hostvalue " + r.s16(3);
    case 30: return ".scenariolist " + std::to_string(r.u8(3));
    case 35: return std::string(".movie ") + (r.u8(3) == 'L' ? "loop " : "once ") + r.text(4);
    case 39: return ".ignore " + r.s16(3);
    case 42: return ".scroll " + r.s16(3) + " " + r.s16(5) + " " + r.s16(7) + " " + r.s16(9);
    // Numbers without a name keep the numeric form that encode_record accepts: the record 05 2E 07
    // 01 02 is written as ".7 01 02".
    default: return "." + std::to_string(n) + (len > 3 ? " " + hex_list(rec + 3, len - 3) : "");
  }
}

// The line for one record: its mnemonic form when that assembles to the same bytes, else raw.
std::string record_line(const uint8_t* rec, size_t len) {
  std::string line = describe(rec, len);
  if (!line.empty()) {
    // The line goes through the same tokenizer and encoder as real source. Requiring equal length
    // and bytes catches trailing garbage, unusual padding and wrongly guessed kinds, so describe
    // need not detect them itself.
    std::vector<Token> tokens;
    std::string error;
    Bytes again;
    if (tokenize(line, tokens, error) && !tokens.empty() && encode_record(tokens, again, error) &&
        again.size() == len && std::memcmp(again.data(), rec, len) == 0)
      return line;
  }
  // Leaves out the length byte, since encode_record puts it back.
  return "raw " + hex_list(rec + 1, len - 1);
}

std::string hex_lines(const char* directive, const Bytes& bytes, const char* indent) {
  std::string out;
  // An empty table still needs its line: the bare directive tells the assembler that the table is
  // there but has no bytes, where no line at all would give the default zeros.
  if (bytes.empty()) return std::string(indent) + directive + "\n";
  // Long data is split at 32 bytes per line. This works because the assembler appends each further
  // line of the same directive to the one before.
  for (size_t i = 0; i < bytes.size(); i += 32)
    out += std::string(indent) + directive + " " + hex_list(bytes.data() + i, std::min<size_t>(32, bytes.size() - i)) + "\n";
  return out;
}

}  // namespace

// Reads the source line by line, collecting records into the file named last. It stops at the
// first bad line, with the line number in error, and out then holds only what was read up to
// there.
bool AssembleScenario(std::string_view text, ScenarioSource& out, std::string& error) {
  out = ScenarioSource{};
  bool have_flags = false, have_registers = false;
  // One entry per file, in step with out.files: whether the closing zero byte is still to be
  // added.
  std::vector<bool> terminated;
  std::set<std::string> names;
  size_t line_no = 0;
  size_t pos = 0;
  // The last line needs no line feed. If the text does end in one, the loop sees one more, empty
  // line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(line_no) + ": " + what;
      return false;
    };
    std::vector<Token> tokens;
    std::string why;
    if (!tokenize(line, tokens, why)) return fail(why);
    if (tokens.empty()) continue;
    if (tokens[0].kind != Token::Word) return fail("a line begins with a record or a directive");
    const std::string& head = tokens[0].text;
    Operands o(tokens, 1);
    if (head == "file") {
      std::string name = o.str("file name");
      o.expect_end();
      if (!o.ok()) return fail(o.error());
      // The insert is the test for a repeated name, and it runs only once the name has been found
      // neither empty nor reserved.
      if (name.empty() || name == kFlagTableName || name == kRegisterTableName || !names.insert(name).second)
        return fail("file name empty, repeated or reserved");
      out.files.push_back({name, {}});
      terminated.push_back(true);
      continue;
    }
    // Handled before the test for an open file, as the tables belong to the archive as a whole and
    // may stand anywhere in the source.
    if (head == "flgtbl" || head == "regtbl") {
      Bytes b = o.hex_rest();
      if (!o.ok()) return fail(o.error());
      Bytes& table = head == "flgtbl" ? out.flag_table : out.register_table;
      (head == "flgtbl" ? have_flags : have_registers) = true;
      table.insert(table.end(), b.begin(), b.end());
      continue;
    }
    if (out.files.empty()) return fail("records and bytes belong to a file: start with file \"name\"");
    Bytes& file = out.files.back().bytes;
    if (head == "noterminator") {
      o.expect_end();
      if (!o.ok()) return fail(o.error());
      // Applies to the whole file wherever the line stands in it; the disassembler puts it first.
      terminated.back() = false;
      continue;
    }
    if (head == "bytes") {
      Bytes b = o.hex_rest();
      if (!o.ok()) return fail(o.error());
      // These bytes go in as they are, with no length byte and no check, which makes it possible
      // to write malformed data on purpose.
      file.insert(file.end(), b.begin(), b.end());
      continue;
    }
    Bytes rec;
    if (!encode_record(tokens, rec, why)) return fail(why);
    file.insert(file.end(), rec.begin(), rec.end());
  }
  // The closing zeros are added only now, because a file may go on until the next file directive
  // or the end of the text.
  for (size_t i = 0; i < out.files.size(); ++i)
    if (terminated[i]) out.files[i].bytes.push_back(0);
  // Depends on whether the directive was seen, not on the table being empty, so a bare flgtbl line
  // really does give an empty table.
  if (!have_flags) out.flag_table.assign(kDefaultFlagTable, 0);
  if (!have_registers) out.register_table.assign(kDefaultRegisterTable, 0);
  return true;
}

// Files keep their source order and the two tables come last. The empty first argument matches the
// empty folder that ReadScenarioArchive requires of an entry.
std::vector<uint8_t> BuildScenarioArchive(const ScenarioSource& source) {
  ArcWriter w;
  for (const ScenarioSource::File& f : source.files) w.Add("", f.name, f.bytes);
  w.Add("", kFlagTableName, source.flag_table);
  w.Add("", kRegisterTableName, source.register_table);
  return w.Build();
}

bool AssembleScenarioArchive(std::string_view text, std::vector<uint8_t>& archive, std::string& error) {
  ScenarioSource source;
  if (!AssembleScenario(text, source, error)) return false;
  // Assigned only on success, so the caller's archive is unchanged after an error.
  archive = BuildScenarioArchive(source);
  return true;
}

std::string DisassembleFile(const uint8_t* data, size_t size) {
  std::string out;
  size_t pos = 0;
  while (pos < size) {
    size_t len = data[pos];
    // A length of 0 is the usual end mark and 1 would leave no opcode, so both stop the walk, as
    // does a record reaching past the data. The comparison subtracts from size, so it cannot
    // overflow.
    if (len < 2 || len > size - pos) break;
    out += "  " + record_line(data + pos, len) + "\n";
    pos += len;
  }
  // A well-formed file ends in exactly one zero byte after its last record.
  bool plain_end = pos + 1 == size && data[pos] == 0;
  if (!plain_end) {
    // 02 0A 00 is just "page". Without the 00, a noterminator line is added, and with a second 00
    // the output is noterminator, page and "bytes 00 00". The line goes in front afterwards
    // because only the end of the walk shows that it is needed. An empty file gives noterminator
    // alone.
    out = "  noterminator\n" + out;
    if (pos < size) out += hex_lines("bytes", Bytes(data + pos, data + size), "  ");
  }
  return out;
}

std::string DisassembleScenario(const ScenarioSource& source) {
  std::string out;
  for (const ScenarioSource::File& f : source.files) {
    out += "file " + quote(reinterpret_cast<const uint8_t*>(f.name.data()), f.name.size()) + "\n";
    out += DisassembleFile(f.bytes.data(), f.bytes.size());
  }
  // A table equal to the assembler's default is left out; one of another size is printed even when
  // it holds only zeros, or its size would be lost.
  if (source.flag_table != Bytes(kDefaultFlagTable, 0)) out += hex_lines("flgtbl", source.flag_table, "");
  if (source.register_table != Bytes(kDefaultRegisterTable, 0))
    out += hex_lines("regtbl", source.register_table, "");
  return out;
}

bool ReadScenarioArchive(const std::vector<uint8_t>& archive, ScenarioSource& out, std::string& error) {
  out = ScenarioSource{};
  std::vector<ArcEntry> entries;
  if (!ReadArcEntries(archive, entries, error)) return false;
  bool have_flags = false, have_registers = false;
  for (ArcEntry& e : entries) {
    // Entries inside a folder are skipped and do not appear in the source.
    if (!e.folder.empty()) continue;
    if (e.name == kFlagTableName && !have_flags) {
      out.flag_table = std::move(e.data);
      have_flags = true;
    } else if (e.name == kRegisterTableName && !have_registers) {
      out.register_table = std::move(e.data);
      have_registers = true;
    } else {
      out.files.push_back({e.name, std::move(e.data)});
    }
  }
  // A missing table is not an error. It stays empty here, and the disassembler prints it as a
  // directive without bytes.
  return true;
}

}  // namespace tools
