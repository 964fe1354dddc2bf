#pragma once
// Names of the buttons of the shell's screens: a group of numbered buttons ("page01",
// "AUTO_05", "m13") is named by a prefix and two digits.
#include <cstdint>
#include <cstdio>
#include <string>

namespace shell_items {

// The prefix followed by n in two digits at least.
inline std::string numbered(const char* prefix, int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d", prefix, int(n));
  return name;
}

inline bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number written in the two characters of a name from `first` (0-based): 0 when they
// hold none, whatever follows a valid number; a sign is taken as a number's.
inline int32_t name_number(const std::string& name, size_t first) {
  const std::string digits = first < name.size() ? name.substr(first, 2) : std::string();
  size_t i = 0;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
  if (i == digits.size()) return 0;
  int32_t value = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    value = value * 10 + (digits[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace shell_items
