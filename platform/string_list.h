#pragma once
// The string list's comma text: one text holding a list of strings, as game data writes
// lists of names.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits comma text into its strings. Strings are separated by a comma or by blanks (any
// character up to and including the space), blanks around a separator are dropped, and two
// commas in a row hold an empty string. A string that starts with a double quote runs to
// the closing quote, blanks and commas included, with "" standing for one quote; a string
// whose closing quote is missing runs to the end. A text that ends in a separator has no
// empty string after it.
std::vector<std::string> split_comma_text(std::string_view text);

}  // namespace platform
