/*
 * Checks how split_comma_text cuts a text into strings at commas and blanks, with quotes
 * protecting both. Commas are not symmetric: a leading one yields an empty string, a trailing one
 * yields nothing.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

using platform::split_comma_text;

TEST(CommaText, Splits) {
  using L = std::vector<std::string>;
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the NUL case can hold five bytes,
    // including the "c" that must be ignored. A char pointer would end at the NUL before the
    // splitter saw it.
    std::string text;
    L expected;
  } cases[] = {
      {"one name", "ev01", {"ev01"}},
      {"names and suffixes", "A,b,c", {"A", "b", "c"}},
      {"an unquoted blank splits", "A b", {"A", "b"}},
      {"blanks around a comma go", "A , b\t,\tc ", {"A", "b", "c"}},
      {"two commas hold an empty string", "A,,b", {"A", "", "b"}},
      {"a leading comma too", ",A", {"", "A"}},
      {"a trailing comma adds nothing", "A,", {"A"}},
      {"empty", "", {}},
      {"blanks only", "  \t ", {}},
      {"quotes keep blanks and commas", "\"A b,c\",d", {"A b,c", "d"}},
      {"a doubled quote is one", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"an empty quoted string", "\"\",A", {"", "A"}},
      {"an unclosed quote runs to the end", "A,\"b c", {"A", "b c"}},
      {"text after a closing quote is the next string", "\"ab\"cd,e", {"ab", "cd", "e"}},
      {"a NUL ends the text", std::string("A,b\0c", 5), {"A", "b"}},
      // 表 is 0x95 0x5C and ソ is 0x83 0x5C: trail bytes are never separators.
      {"double-byte names", "表,ソ 絵", {"表", "ソ", "絵"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_comma_text(c.text), c.expected);
  }
}
