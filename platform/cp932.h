#pragma once
// CP932 (Shift-JIS as the game's platform defines it) text helpers. All game text is CP932
// bytes in std::string; conversion to UTF-8 happens only at the platform boundary.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// First byte of a double-byte character: 0x81-0x9F or 0xE0-0xFC.
inline bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Second byte of a double-byte character: 0x40-0x7E or 0x80-0xFC.
inline bool is_trail_byte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Position of the last backslash or colon that is a character of its own (a trail byte
// 0x5C, as in 表 = 0x95 0x5C, is not a separator); npos when there is none.
size_t last_path_separator(std::string_view s);

// ASCII a-z to A-Z on every byte, trail bytes included (the archive names' fold).
std::string ascii_fold_upper(std::string_view s);
uint8_t ascii_fold_upper(uint8_t b);

// Upper-casing that decodes CP932 and folds letters only in whole characters (ASCII and
// full-width Latin), leaving trail bytes alone.
std::string ansi_upper_case(std::string_view s);
// Case-insensitive comparison of two CP932 strings by character: <0, 0 or >0.
int ansi_compare_text(std::string_view a, std::string_view b);
inline bool ansi_same_text(std::string_view a, std::string_view b) { return ansi_compare_text(a, b) == 0; }

// CP932 to UTF-8 and back through iconv "CP932". Bytes that do not convert become U+FFFD
// (to UTF-8) or '?' (to CP932).
std::string cp932_to_utf8(std::string_view s);
std::string utf8_to_cp932(std::string_view s);
// One character code as the game stores it (<= 0xFF one byte, else high byte first) to a
// Unicode code point; 0 when it does not map.
uint32_t cp932_char_to_unicode(uint32_t code);
// The CP932 code of a Unicode code point (one byte or high-first pair); 0 when unmapped.
uint32_t unicode_to_cp932_char(uint32_t cp);

}  // namespace platform
