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

// ---- what a reply may carry

// Beyond these an issue or a record is not shown: quantities of shares
// (lot sizes, subscribed counts, the quantities offered), amounts in
// thousandths of the currency unit, and times, in seconds and no later than
// 2100 (a time in milliseconds is out).
inline constexpr uint64_t kMostShares = 1'000'000'000'000ull;
inline constexpr uint64_t kMostAmount = 1'000'000'000'000'000ull;
inline constexpr uint64_t kLatestTime = 4102444800ull;
// The quantities an issue may offer (each one a row of the quantity list).
inline constexpr size_t kMostQuantities = 1000;
// What a row or a label shows of a text; addresses and the handles sent back
// to the server (codes, trade IDs) are not cut but refused beyond these.
inline constexpr size_t kShownText = 64;
inline constexpr size_t kLongestURL = 2048;
inline constexpr size_t kLongestHandle = 64;

// Text of a value cut to what a row shows.
std::string shownText(const Json* value);

// Why an issue of the list reply, or a record of the records reply, cannot
// be shown (a field missing, of another kind or out of range); nullopt when
// it can.
std::optional<std::string> problemOfIssue(const Json& issue);
std::optional<std::string> problemOfRecord(const Json& record);

}  // namespace jwipojson
