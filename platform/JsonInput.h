#pragma once

// The one way in for JSON that comes from outside: HTTP replies, the US
// trade session's bodies, stored files. A document is refused when it is
// larger than the size bound or nests arrays and objects deeper than the
// depth bound; the depth is checked while parsing, so no deep value is ever
// built, copied or destroyed (a 60,000-level array in a 120 KB reply would
// otherwise exhaust the stack). Field readers say why a field is unusable
// (missing, null, of another kind, out of range) instead of reading 0, and
// texts are cut to whole characters.
//
//   std::string why;
//   auto reply = platform::jsonin::parseObject(result.body, &why);
//   if (!reply) { LOG_WARN("reply dropped: {}", why); return; }
//   auto lot = platform::jsonin::unsignedInteger(*reply, "lot_size", 1, kMostShares);
//   if (!lot) { LOG_WARN("lot_size {}", describeProblem(lot.problem())); return; }
//   auto name = platform::jsonin::text(*reply, "stock_name", 64);

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace platform::jsonin {

inline constexpr std::size_t kMaxDepth = 64;
inline constexpr std::size_t kMaxBytes = 4u * 1024u * 1024u;

struct Limits {
  std::size_t maxDepth = kMaxDepth;  // arrays and objects, one level each
  std::size_t maxBytes = kMaxBytes;
  // Members of one object, and of all objects of the document.
  std::size_t maxObjectMembers = std::numeric_limits<std::size_t>::max();
  std::size_t maxTotalMembers = std::numeric_limits<std::size_t>::max();
};

// A document that keeps its members in order looks each member up by going
// through the members before it, so building an object of n members takes
// n * n / 2 comparisons: its objects are bounded too (at most
// 1000 * 20,000 / 2 comparisons in all).
inline constexpr Limits kOrderedLimits{kMaxDepth, kMaxBytes, 1000, 20000};

// One JSON document (trailing blanks allowed), or nullopt with why in
// `error`: not JSON, too large, or too deeply nested. Never throws.
std::optional<nlohmann::json> parse(std::string_view text, std::string* error = nullptr, const Limits& limits = {});
// Keeps the members of objects in the order of the text.
std::optional<nlohmann::ordered_json> parseOrdered(std::string_view text, std::string* error = nullptr,
                                                   const Limits& limits = kOrderedLimits);
// As above, refusing a document that is not an object.
std::optional<nlohmann::json> parseObject(std::string_view text, std::string* error = nullptr,
                                          const Limits& limits = {});
std::optional<nlohmann::ordered_json> parseOrderedObject(std::string_view text, std::string* error = nullptr,
                                                         const Limits& limits = kOrderedLimits);
// CBOR (the files we write ourselves), with the same bounds.
std::optional<nlohmann::json> parseCbor(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                        const Limits& limits = {});

// Why a field could not be read.
enum class Problem { kNone, kMissing, kNull, kWrongType, kOutOfRange };
const char* describeProblem(Problem problem);

template <class T>
class Field {
 public:
  static Field of(T value) { return Field(std::move(value), Problem::kNone); }
  static Field failed(Problem problem) { return Field(std::nullopt, problem); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  Problem problem() const { return problem_; }

 private:
  Field(std::optional<T> value, Problem problem) : value_(std::move(value)), problem_(problem) {}
  std::optional<T> value_;
  Problem problem_;
};

// Whether a text holding a decimal integer counts as that integer.
enum class NumericText { kRefused, kAccepted };

// The member `key` of `object` (nullptr when absent or `object` is no object).
template <class Json>
const Json* member(const Json& object, std::string_view key);

// An integer in [min, max]: a JSON integer, a number without fraction, or
// (when accepted) a text holding a decimal integer and nothing else but
// blanks around it.
template <class Json>
Field<std::int64_t> integer(const Json* value, std::int64_t min, std::int64_t max,
                            NumericText numericText = NumericText::kAccepted);
template <class Json>
Field<std::uint64_t> unsignedInteger(const Json* value, std::uint64_t min, std::uint64_t max,
                                     NumericText numericText = NumericText::kAccepted);
// A string, or (when `numbersAsText`) an integer as its decimal text, cut to
// `maxCharacters` characters.
template <class Json>
Field<std::string> text(const Json* value, std::size_t maxCharacters, bool numbersAsText = true);

template <class Json>
Field<std::int64_t> integer(const Json& object, std::string_view key, std::int64_t min, std::int64_t max,
                            NumericText numericText = NumericText::kAccepted) {
  return integer(member(object, key), min, max, numericText);
}
template <class Json>
Field<std::uint64_t> unsignedInteger(const Json& object, std::string_view key, std::uint64_t min, std::uint64_t max,
                                     NumericText numericText = NumericText::kAccepted) {
  return unsignedInteger(member(object, key), min, max, numericText);
}
template <class Json>
Field<std::string> text(const Json& object, std::string_view key, std::size_t maxCharacters,
                        bool numbersAsText = true) {
  return text(member(object, key), maxCharacters, numbersAsText);
}

// A decimal integer text (blanks around allowed) within [min, max].
Field<std::int64_t> integerOfText(std::string_view text, std::int64_t min, std::int64_t max);

// `text` cut to at most `maxCharacters` UTF-8 characters, never inside one.
std::string cutText(std::string_view text, std::size_t maxCharacters);

// Seconds since 1970 that a server may date something with: from 2000 on and
// no later than a day after `now` (so a time in milliseconds, or one far in
// the future, is refused).
inline constexpr std::int64_t kEarliestServerTime = 946684800;  // 2000-01-01 UTC
inline constexpr std::int64_t kServerTimeSlack = 86400;
bool isSaneServerTime(std::int64_t seconds, std::int64_t now);

}  // namespace platform::jsonin
