#pragma once

// Text measures of the forms: lengths in UTF-16 units (as the phone counts
// them) and the class of each character by Unicode code point, never by
// bytes or by the C library's tables on a char.

#include <cstddef>
#include <string_view>
#include <vector>

namespace jwformtext {

// The code points of UTF-8 text; a malformed byte counts as U+FFFD.
std::vector<char32_t> codePoints(std::string_view utf8);
// UTF-16 units: two for a code point above U+FFFF.
std::size_t utf16Length(std::string_view utf8);

enum class CharClass { Digit, Letter, Other };
// Decimal digits (any script's), letters (any script's) and the rest.
CharClass classify(char32_t c);

}  // namespace jwformtext
