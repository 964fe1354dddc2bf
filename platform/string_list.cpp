#include "platform/string_list.h"

namespace platform {

namespace {
// Blanks as the string list counts them: every control character and the space; a NUL ends
// the text as it ends a C string.
bool is_blank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }
}  // namespace

// Neither a CP932 trail byte (0x40 and above) nor a lead byte is a blank, a comma or a
// quote, so the text is scanned byte by byte.
std::vector<std::string> split_comma_text(std::string_view text) {
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> list;
  size_t p = 0;
  const size_t n = text.size();
  auto skip_blanks = [&] {
    while (p < n && is_blank(text[p])) ++p;
  };
  skip_blanks();
  while (p < n) {
    std::string s;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            s += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      const size_t start = p;
      while (p < n && !is_blank(text[p]) && text[p] != ',') ++p;
      s.assign(text.substr(start, p - start));
    }
    list.push_back(std::move(s));
    skip_blanks();
    if (p < n && text[p] == ',') {
      ++p;
      skip_blanks();
    }
  }
  return list;
}

}  // namespace platform
