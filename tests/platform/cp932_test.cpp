#include "platform/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace platform;

TEST(Cp932, LeadBytesAreTheTwoRanges) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(is_lead_byte(uint8_t(b)), expected) << b;
  }
}

TEST(Cp932, LiteralsAreCompiledAsCp932) {
  // The build's execution charset: 表 is 0x95 0x5C, a trail byte that looks like a backslash.
  std::string s = "表";
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(uint8_t(s[0]), 0x95);
  EXPECT_EQ(uint8_t(s[1]), 0x5C);
}

TEST(Cp932, LastSeparatorSkipsTrailBytes) {
  struct Case {
    std::string in;
    size_t expected;
  } cases[] = {
      {"data\\cursor.bal", 4},
      {"表", std::string::npos},
      {"表\\x", 2},
      {"a\\表", 1},
      {"A:B", 1},
      {"a\\b:c", 3},
      {"noseparator", std::string::npos},
      {"trail\\", 5},
      {"\x95", std::string::npos},  // a lone lead byte at the end is a byte of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(last_path_separator(c.in), c.expected);
  }
}

TEST(Cp932, ArchiveFoldTouchesEveryByte) {
  // ASCII letters fold in every byte, trail bytes included ('a' = 0x61 can be a trail byte).
  EXPECT_EQ(ascii_fold_upper(std::string("abc\x82\x61z")), std::string("ABC\x82\x41Z"));
  // Full-width letters are not folded by the archive fold.
  EXPECT_EQ(ascii_fold_upper(std::string("ａ")), std::string("ａ"));
}

TEST(Cp932, AnsiCaseFoldingDecodesCharacters) {
  EXPECT_EQ(ansi_upper_case("cursor.bal"), "CURSOR.BAL");
  EXPECT_EQ(ansi_upper_case("ａｂ"), "ＡＢ");
  // The trail byte 0x61 of a double-byte character is not a letter.
  EXPECT_EQ(ansi_upper_case(std::string("\x83\x61")), std::string("\x83\x61"));  // ャ
  EXPECT_EQ(ansi_upper_case("メイン"), "メイン");
  // Nor is the trail byte of a pair without a character: folding it would make another pair
  // of it (0x84 0x62 would become 0x84 0x42, the Cyrillic В), and the two no longer compare
  // equal.
  EXPECT_EQ(ansi_upper_case(std::string("\x84\x62x")), std::string("\x84\x62X"));
  EXPECT_TRUE(ansi_same_text(std::string("\x84\x62x"), std::string("\x84\x62X")));
  EXPECT_FALSE(ansi_same_text(std::string("\x84\x62"), std::string("\x84\x42")));

  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"Cursor", "CURSOR", 0}, {"ａｂ", "ＡＢ", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},
      {"ab", "abc", -1},       {"", "", 0},         {"メイン", "メイン", 0}, {std::string("\x82\x61"), std::string("\x82\x81"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    int r = ansi_compare_text(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(Cp932, ConvertsLikeCp932NotShiftJis) {
  struct Case {
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"\x5C", "\\"},                     // not YEN SIGN
      {"\x7E", "~"},                      // not OVERLINE
      {"\x81\x60", "\xEF\xBD\x9E"},       // U+FF5E, not U+301C
      {"\x81\x7C", "\xEF\xBC\x8D"},       // U+FF0D, not U+2212
      {"\x87\x40", "\xE2\x91\xA0"},       // NEC row 13: circled one
      {"\xB1", "\xEF\xBD\xB1"},           // half-width katakana
      {"\x82\xA0", "\xE3\x81\x82"},       // hiragana a
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8);
    EXPECT_EQ(utf8_to_cp932(c.utf8), c.cp932);
  }
}

TEST(Cp932, InvalidBytesAreReplaced) {
  EXPECT_EQ(cp932_to_utf8(std::string("a\xA0" "b")), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(cp932_to_utf8(std::string("a\x82")), "a\xEF\xBF\xBD");  // lead byte at the end
  // A pair without a character is one character still: its 0x5C is no backslash.
  EXPECT_EQ(cp932_to_utf8(std::string("\x85\x5C" "a")), "\xEF\xBF\xBD" "a");
  // A lead byte before a byte that ends no character stands alone.
  EXPECT_EQ(cp932_to_utf8(std::string("\x81/")), "\xEF\xBF\xBD/");
  EXPECT_EQ(utf8_to_cp932("a\xF0\x9F\x98\x80" "b"), "a?b");         // no CP932 form
}

TEST(Cp932, CharacterCodes) {
  EXPECT_EQ(cp932_char_to_unicode(0x41), 0x41u);
  EXPECT_EQ(cp932_char_to_unicode(0x82A0), 0x3042u);
  EXPECT_EQ(cp932_char_to_unicode(0x8140), 0x3000u);
  EXPECT_EQ(cp932_char_to_unicode(0x82FF), 0u);  // unmapped
  EXPECT_EQ(unicode_to_cp932_char(0x3042), 0x82A0u);
  EXPECT_EQ(unicode_to_cp932_char(0x1F600), 0u);
}

// Every double-byte code decodes as iconv decodes that pair on its own, the pairs without a
// character included (the table is built a row of pairs at a time).
TEST(Cp932, EveryPairDecodesAsIconvDecodesItAlone) {
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  ASSERT_NE(cd, iconv_t(-1));
  int mapped = 0, differ = 0;
  for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead_byte(uint8_t(lead))) continue;
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      char in[2] = {char(lead), char(trail)};
      char* src = in;
      size_t left = 2;
      uint32_t out[2] = {0, 0};
      char* dst = reinterpret_cast<char*>(out);
      size_t room = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      bool one = iconv(cd, &src, &left, &dst, &room) != size_t(-1) && left == 0 && room == 4;
      uint32_t want = one ? out[0] : 0;
      mapped += want != 0;
      uint32_t code = lead << 8 | trail;
      if (cp932_char_to_unicode(code) != want && ++differ <= 5)
        ADD_FAILURE() << std::hex << code << ": " << cp932_char_to_unicode(code) << " instead of " << want;
    }
  }
  iconv_close(cd);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(mapped, 7000);
}
