#pragma once

// Reading the members of the IPO replies the way the models take them: a
// text member takes a number as its decimal text, an integer member takes a
// number or a text of digits, and anything missing or of another kind reads
// as empty or 0. Nothing here throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace jwipojson {

// Replies keep their members in the order of the text, so the issues list
// in the order the server gave them.
using Json = nlohmann::ordered_json;

// The member `key` of `object`, or nullptr (also when `object` is no object).
const Json* member(const Json& object, std::string_view key);

// Text of a value: a string as it is, a number as its decimal text, a
// boolean as "1" or "0"; empty for null, arrays and objects.
std::string text(const Json* value);
// None for a missing member and for null; else text().
std::optional<std::string> optionalText(const Json* value);

// The integer reading of a number (a fraction is cut off) or of a text that
// starts with a decimal number (leading blanks and a sign allowed, reading
// stops at the first other character); saturates at the type's ends; 0 for
// anything else.
int64_t integer(const Json* value);
// As integer(), with negative values read as 0.
uint64_t unsignedInteger(const Json* value);
// Numbers are true when not 0; texts when they start (after blanks, a sign
// and zeros) with one of "YyTt" or a digit 1 to 9; booleans as they are.
bool truthValue(const Json* value);

// The integer reading of a text alone (see integer()).
int64_t integerOfText(std::string_view text);

}  // namespace jwipojson
