/*
 * Parses JSON and CBOR under limits on size, depth and member counts, then reads single values out
 * of the result with checked conversions. The parse functions go through parseBounded(), which
 * feeds the library's event parser into BoundedBuilder; the builder forwards events to the
 * library's own document builder and ends the parse by returning false once a limit is passed.
 * member() finds a value, and integer(), unsignedInteger() and text() turn the pointer it gives
 * into a Field that holds either a value or the Problem that prevented it. A null pointer counts
 * as missing, so lookups and conversions can be chained without a check between them.
 */
#include "platform/JsonInput.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace platform::jsonin {

namespace {

// nlohmann's document builder with a depth bound: refusing the start of an
// array or object one level too deep ends the parse there, before anything
// below it is read or built.
template <class Json>
class BoundedBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  // The false turns off exceptions in the library's builder, so a syntax error comes back as a
  // false return. The limits are kept by reference and must outlive the builder.
  BoundedBuilder(Json& root, const Limits& limits) : dom_(root, false), limits_(limits) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) {
    if (!enter()) return false;
    members_.push_back(0);
    return dom_.start_object(n);
  }
  // Members are counted before they are built, and a repeated key counts each time although the
  // last value replaces the earlier one. With maxObjectMembers at 2, the third key makes the count
  // 3 and ends the parse. Array elements are not counted here; the byte limit is what bounds them.
  bool key(string_t& v) {
    if (++members_.back() > limits_.maxObjectMembers || ++totalMembers_ > limits_.maxTotalMembers) {
      tooWide_ = true;
      return false;
    }
    return dom_.key(v);
  }
  bool end_object() {
    --depth_;
    members_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  // Keeps the library's text for parseBounded() to report, since the document builder does not
  // throw it. A refusal by depth or width does not come through here, so it leaves the message
  // empty.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    message_ = ex.what();
    return dom_.parse_error(position, token, ex);
  }

  bool tooDeep() const { return tooDeep_; }
  bool tooWide() const { return tooWide_; }
  const std::string& message() const { return message_; }

 private:
  // The outermost array or object is level 1 and a bare scalar is level 0. With maxDepth at 2,
  // [[1]] is accepted and the third bracket of [[[1]]] is refused. The count is not taken back on
  // refusal because the parse ends there.
  bool enter() {
    if (++depth_ > limits_.maxDepth) {
      tooDeep_ = true;
      return false;
    }
    return true;
  }

  // This type sits in the library's detail namespace, outside its public interface, so check it
  // when the library is upgraded.
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  const Limits& limits_;
  std::size_t depth_ = 0;
  std::vector<std::size_t> members_;  // of each object open, innermost last
  // Runs over the whole document and does not go down when an object closes, so many small objects
  // are bounded as well as one large one.
  std::size_t totalMembers_ = 0;
  bool tooDeep_ = false;
  bool tooWide_ = false;
  std::string message_;
};

void setParseError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

template <class Json, class Input>
std::optional<Json> parseBounded(Input first, Input last, std::size_t size, nlohmann::json::input_format_t format,
                                 std::string* error, const Limits& limits) {
  // Checked before the first byte is parsed, so oversized input costs nothing more than this
  // comparison.
  if (size > limits.maxBytes) {
    setParseError(error, "larger than " + std::to_string(limits.maxBytes) + " bytes");
    return std::nullopt;
  }
  Json root;
  BoundedBuilder<Json> builder(root, limits);
  bool ok = false;
  try {
    // The final true asks for strict parsing: anything but blanks after a JSON value, or any byte
    // left over after a CBOR one, makes the whole input fail.
    ok = Json::sax_parse(first, last, &builder, format, true);
  } catch (const std::exception& e) {
    // Refused values (e.g. a CBOR length beyond the input) may still throw.
    setParseError(error, e.what());
    return std::nullopt;
  }
  if (!ok || root.is_discarded()) {
    // The limit flags come first because a refused event leaves no message, and the error would
    // otherwise read only "malformed".
    if (builder.tooDeep())
      setParseError(error, "nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    else if (builder.tooWide())
      setParseError(error, "objects with more than " + std::to_string(limits.maxObjectMembers) + " members, or " +
                               std::to_string(limits.maxTotalMembers) + " in all");
    else
      setParseError(error, builder.message().empty() ? std::string("malformed") : builder.message());
    return std::nullopt;
  }
  return root;
}

// An empty value passes straight through, so the error already set by the failed parse is kept.
template <class Json>
std::optional<Json> objectOnly(std::optional<Json> value, std::string* error) {
  if (value && !value->is_object()) {
    setParseError(error, "not a JSON object");
    return std::nullopt;
  }
  return value;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Both bounds are inclusive.
template <class T>
Field<T> inRange(T v, T min, T max) {
  if (v < min || v > max) return Field<T>::failed(Problem::kOutOfRange);
  return Field<T>::of(v);
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view text, std::string* error, const Limits& limits) {
  return parseBounded<nlohmann::json>(text.begin(), text.end(), text.size(), nlohmann::json::input_format_t::json,
                                      error, limits);
}

// The ordered type keeps members in the order of the text, where nlohmann::json sorts them by key.
std::optional<nlohmann::ordered_json> parseOrdered(std::string_view text, std::string* error, const Limits& limits) {
  return parseBounded<nlohmann::ordered_json>(text.begin(), text.end(), text.size(),
                                              nlohmann::json::input_format_t::json, error, limits);
}

std::optional<nlohmann::json> parseObject(std::string_view text, std::string* error, const Limits& limits) {
  return objectOnly(parse(text, error, limits), error);
}

std::optional<nlohmann::ordered_json> parseOrderedObject(std::string_view text, std::string* error,
                                                         const Limits& limits) {
  return objectOnly(parseOrdered(text, error, limits), error);
}

std::optional<nlohmann::json> parseCbor(std::span<const std::uint8_t> bytes, std::string* error,
                                        const Limits& limits) {
  return parseBounded<nlohmann::json>(bytes.begin(), bytes.end(), bytes.size(), nlohmann::json::input_format_t::cbor,
                                      error, limits);
}

const char* describeProblem(Problem problem) {
  switch (problem) {
    case Problem::kNone: return "readable";
    case Problem::kMissing: return "missing";
    case Problem::kNull: return "null";
    case Problem::kWrongType: return "of another kind";
    case Problem::kOutOfRange: return "out of range";
  }
  return "unreadable";
}

// Null means the key is absent or the value is not an object. A member that holds a JSON null
// gives a real pointer, which is how the readers tell kNull from kMissing. The pointer leads into
// the object and must not be used after that object changes or goes.
template <class Json>
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Field<std::int64_t> integerOfText(std::string_view text, std::int64_t min, std::int64_t max) {
  std::string_view s = trimmed(text);
  // from_chars does not accept a leading plus, so it is taken off here: " +42 " reads as 42.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number, so "12abc" and "1.5" are of the wrong type. This comes before
  // the overflow test because from_chars consumes all the digits even when they do not fit: twenty
  // nines reach the next line and are out of range, while the same digits followed by a letter
  // stop here.
  if (s.empty() || end != s.data() + s.size()) return Field<std::int64_t>::failed(Problem::kWrongType);
  if (ec == std::errc::result_out_of_range) return Field<std::int64_t>::failed(Problem::kOutOfRange);
  if (ec != std::errc()) return Field<std::int64_t>::failed(Problem::kWrongType);
  return inRange(v, min, max);
}

template <class Json>
Field<std::int64_t> integer(const Json* value, std::int64_t min, std::int64_t max, NumericText numericText) {
  using F = Field<std::int64_t>;
  if (!value) return F::failed(Problem::kMissing);
  switch (value->type()) {
    case Json::value_t::null: return F::failed(Problem::kNull);
    case Json::value_t::number_integer: return inRange(value->template get<std::int64_t>(), min, max);
    case Json::value_t::number_unsigned: {
      const std::uint64_t u = value->template get<std::uint64_t>();
      // Tested before the cast, which would otherwise turn a value above the signed maximum into a
      // negative one that might pass the range check.
      if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return F::failed(Problem::kOutOfRange);
      return inRange(std::int64_t(u), min, max);
    }
    case Json::value_t::number_float: {
      const double d = value->template get<double>();
      // A float counts as an integer only when it has no fraction: 3.0 reads as 3 and 3.5 is of
      // the wrong type. CBOR can carry infinities and NaN, which are reported as out of range.
      if (!std::isfinite(d) || d != std::trunc(d)) return F::failed(std::isfinite(d) ? Problem::kWrongType : Problem::kOutOfRange);
      // The limits are -2^63, which fits, and 2^63, which does not, hence < on one side and >= on
      // the other. The largest int64 has no exact double, so comparing with it would let 2^63
      // through to an undefined cast.
      if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return F::failed(Problem::kOutOfRange);
      return inRange(std::int64_t(d), min, max);
    }
    case Json::value_t::string:
      if (numericText == NumericText::kRefused) return F::failed(Problem::kWrongType);
      return integerOfText(value->template get_ref<const std::string&>(), min, max);
    default: return F::failed(Problem::kWrongType);
  }
}

template <class Json>
Field<std::uint64_t> unsignedInteger(const Json* value, std::uint64_t min, std::uint64_t max,
                                     NumericText numericText) {
  using F = Field<std::uint64_t>;
  if (!value) return F::failed(Problem::kMissing);
  switch (value->type()) {
    case Json::value_t::null: return F::failed(Problem::kNull);
    case Json::value_t::number_unsigned: return inRange(value->template get<std::uint64_t>(), min, max);
    case Json::value_t::number_integer: {
      const std::int64_t v = value->template get<std::int64_t>();
      if (v < 0) return F::failed(Problem::kOutOfRange);
      return inRange(std::uint64_t(v), min, max);
    }
    case Json::value_t::number_float: {
      const double d = value->template get<double>();
      if (!std::isfinite(d) || d != std::trunc(d)) return F::failed(std::isfinite(d) ? Problem::kWrongType : Problem::kOutOfRange);
      // The upper limit is 2^64, the first value that does not fit. Negative zero passes the first
      // test and reads as 0.
      if (d < 0 || d >= 1.8446744073709552e19) return F::failed(Problem::kOutOfRange);
      return inRange(std::uint64_t(d), min, max);
    }
    case Json::value_t::string: {
      if (numericText == NumericText::kRefused) return F::failed(Problem::kWrongType);
      std::string_view s = trimmed(value->template get_ref<const std::string&>());
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      std::uint64_t v = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // An unsigned from_chars stops at a minus sign, so "-5" arrives here with nothing consumed.
      // Reading it again as a signed number gives -5, which makes it out of range, while "-x"
      // stays of the wrong type.
      if (s.empty() || end != s.data() + s.size()) {
        // A negative number is a number, only out of range.
        if (!s.empty() && s.front() == '-' && integerOfText(s, std::numeric_limits<std::int64_t>::min(), -1))
          return F::failed(Problem::kOutOfRange);
        return F::failed(Problem::kWrongType);
      }
      if (ec == std::errc::result_out_of_range) return F::failed(Problem::kOutOfRange);
      if (ec != std::errc()) return F::failed(Problem::kWrongType);
      return inRange(v, min, max);
    }
    default: return F::failed(Problem::kWrongType);
  }
}

template <class Json>
Field<std::string> text(const Json* value, std::size_t maxCharacters, bool numbersAsText) {
  using F = Field<std::string>;
  if (!value) return F::failed(Problem::kMissing);
  switch (value->type()) {
    case Json::value_t::null: return F::failed(Problem::kNull);
    case Json::value_t::string: return F::of(cutText(value->template get_ref<const std::string&>(), maxCharacters));
    case Json::value_t::number_integer:
      if (!numbersAsText) return F::failed(Problem::kWrongType);
      return F::of(cutText(std::to_string(value->template get<std::int64_t>()), maxCharacters));
    case Json::value_t::number_unsigned:
      if (!numbersAsText) return F::failed(Problem::kWrongType);
      return F::of(cutText(std::to_string(value->template get<std::uint64_t>()), maxCharacters));
    case Json::value_t::number_float: {
      if (!numbersAsText) return F::failed(Problem::kWrongType);
      // dump() would write a whole float with a fraction, 1250.0 rather than 1250, so whole values
      // go through an integer. The 1e15 bound keeps that cast well inside int64; other floats use
      // dump().
      const double d = value->template get<double>();
      // A whole number reads as an integer, as its text would show it.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return F::of(cutText(std::to_string(std::int64_t(d)), maxCharacters));
      return F::of(cutText(value->dump(), maxCharacters));
    }
    default: return F::failed(Problem::kWrongType);
  }
}

// Counts UTF-8 code points, not bytes, and cuts just before the lead byte of the first one too
// many, so a valid sequence is not split. For "aéb", bytes 61 C3 A9 62, and a limit of 2, the
// count reaches 2 at C3, A9 is skipped as a continuation, and 62 triggers the cut after three
// bytes, leaving "aé".
std::string cutText(std::string_view text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (characters == maxCharacters) return std::string(text.substr(0, i));
      ++characters;
    }
  }
  return std::string(text);
}

// Both ends are inclusive; the lower one is fixed and the upper one moves with the caller's clock.
bool isSaneServerTime(std::int64_t seconds, std::int64_t now) {
  return seconds >= kEarliestServerTime && seconds <= now + kServerTimeSlack;
}

// The templates are defined in this source file, so other files can link only against the
// instantiations made here. A new reader template needs a line in the macro, and a further JSON
// type needs its own use of it below.
#define QUELMO_JSONIN_INSTANTIATE(J)                                                                              \
  template const J* member<J>(const J&, std::string_view);                                                        \
  template Field<std::int64_t> integer<J>(const J*, std::int64_t, std::int64_t, NumericText);                     \
  template Field<std::uint64_t> unsignedInteger<J>(const J*, std::uint64_t, std::uint64_t, NumericText);          \
  template Field<std::string> text<J>(const J*, std::size_t, bool);

QUELMO_JSONIN_INSTANTIATE(nlohmann::json)
QUELMO_JSONIN_INSTANTIATE(nlohmann::ordered_json)

#undef QUELMO_JSONIN_INSTANTIATE

}  // namespace platform::jsonin
