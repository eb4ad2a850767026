/*
 * Turns loosely typed JSON members into text, integers and truth values, and decides whether an
 * issue or a record is fit to show. The lenient readers take the pointer that member() returns,
 * null included, so a lookup and a reading chain without a test between them. The checks are
 * stricter: FieldCheck reads members through platform::jsonin with limits, keeps the first problem
 * and skips the fields after it. A reply has to pass these checks before a model is built from it,
 * because the lenient readers turn a bad value into 0 or an empty text without a word.
 */
#include "ui/ipo/JWIPOJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "platform/JsonInput.h"

namespace jwipojson {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Independent of the locale and defined for negative char values, unlike std::isspace.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Converting a NaN or an out-of-range double to int64_t is undefined, hence the guards before the
// cast. The bound is 2^63, the double nearest to kMax, so a value equal to it already saturates.
int64_t ofDouble(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return kMax;
  if (d <= -9.2233720368547758e18) return kMin;
  return static_cast<int64_t>(d);
}

}  // namespace

// The result points into `object`, so it is good only while that object lives unchanged.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string text(const Json* value) {
  if (!value) return {};
  switch (value->type()) {
    case Json::value_t::string: return value->get_ref<const std::string&>();
    case Json::value_t::number_integer: return std::to_string(value->get<int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(value->get<uint64_t>());
    case Json::value_t::number_float: {
      // 3.0 gives "3", while 2.5 goes to dump(). The bound of 1e15 also keeps the cast within
      // int64_t.
      const double d = value->get<double>();
      // Whole numbers read as integers, as a number's text would show them.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(int64_t(d));
      return value->dump();
    }
    case Json::value_t::boolean: return value->get<bool>() ? "1" : "0";
    default: return {};
  }
}

std::optional<std::string> optionalText(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  return text(value);
}

int64_t integerOfText(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const int digit = s[i] - '0';
    // Negative numbers are built downwards, because kMin has no positive counterpart in int64_t.
    if (!negative) {
      // Tested before multiplying, since signed overflow is undefined. For digit 7 the limit is
      // 922337203685477580, so 9223372036854775807 is read exactly; for digit 8 it is one less,
      // and 9223372036854775808 saturates.
      if (v > (kMax - digit) / 10) return kMax;
      v = v * 10 + digit;
    } else {
      if (v < (kMin + digit) / 10) return kMin;
      v = v * 10 - digit;
    }
  }
  return v;
}

int64_t integer(const Json* value) {
  if (!value) return 0;
  switch (value->type()) {
    case Json::value_t::number_integer: return value->get<int64_t>();
    // The parser stores an integer without a minus sign as unsigned, so ordinary positive numbers
    // come this way.
    case Json::value_t::number_unsigned: {
      const uint64_t u = value->get<uint64_t>();
      return u > uint64_t(kMax) ? kMax : int64_t(u);
    }
    case Json::value_t::number_float: return ofDouble(value->get<double>());
    case Json::value_t::string: return integerOfText(value->get_ref<const std::string&>());
    case Json::value_t::boolean: return value->get<bool>() ? 1 : 0;
    default: return 0;
  }
}

uint64_t unsignedInteger(const Json* value) {
  if (value && value->is_number_unsigned()) return value->get<uint64_t>();
  if (value && value->is_number_float()) {
    const double d = value->get<double>();
    if (d >= 1.8446744073709552e19) return std::numeric_limits<uint64_t>::max();
  }
  if (value && value->is_string()) {
    // A text of digits may exceed the signed range.
    const std::string& s = value->get_ref<const std::string&>();
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    // A text with no digit here, such as "-5" or "abc", falls through to integer(), and a negative
    // reading becomes 0.
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      uint64_t v = 0;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const unsigned digit = unsigned(s[i] - '0');
        if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::numeric_limits<uint64_t>::max();
        v = v * 10 + digit;
      }
      return v;
    }
  }
  const int64_t v = integer(value);
  return v < 0 ? 0 : uint64_t(v);
}

bool truthValue(const Json* value) {
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  // Compared as a double, because integer() would cut 0.5 to 0 and make it false.
  if (value->is_number_float()) return value->get<double>() != 0;
  if (value->is_number()) return integer(value) != 0;
  if (!value->is_string()) return false;
  // The first character after blanks, sign and zeros decides: "007" is true by its 7, "000" runs
  // out and is false, and "0.5" stops at the point and is false.
  const std::string& s = value->get_ref<const std::string&>();
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  const char c = s[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string shownText(const Json* value) { return platform::jsonin::cutText(text(value), kShownText); }

namespace {

using platform::jsonin::Problem;

// The first problem found, as "<key> <why>".
class FieldCheck {
 public:
  explicit FieldCheck(const Json& object) : object_(object) {}

  // Must be there: an integer within [min, max].
  FieldCheck& required(std::string_view key, int64_t min, int64_t max) {
    if (!problem_) note(key, platform::jsonin::integer(object_, key, min, max).problem());
    return *this;
  }
  // May be missing or null (read as 0); else an integer within [min, max].
  FieldCheck& optional(std::string_view key, uint64_t max) {
    if (!problem_ && present(key)) note(key, platform::jsonin::unsignedInteger(object_, key, 0, max).problem());
    return *this;
  }
  FieldCheck& optionalSigned(std::string_view key) {
    if (!problem_ && present(key))
      note(key, platform::jsonin::integer(object_, key, std::numeric_limits<int64_t>::min(),
                                          std::numeric_limits<int64_t>::max())
                    .problem());
    return *this;
  }
  // May be missing or null; else a text (or number) of at most `longest`
  // characters, which is not cut: the value is sent back or opened as it came.
  FieldCheck& handle(std::string_view key, size_t longest, bool required = false) {
    if (problem_) return *this;
    if (!present(key)) {
      if (required) note(key, Problem::kMissing);
      return *this;
    }
    // The limit passed is one above `longest`, so that a text that is too long still differs from
    // its cut form below. Read with `longest` itself, it could compare equal and pass.
    const auto value = platform::jsonin::text(object_, key, longest + 1);
    if (!value) return note(key, value.problem());
    if (required && value->empty()) return note(key, Problem::kMissing);
    if (platform::jsonin::cutText(*value, longest) != *value) return note(key, Problem::kOutOfRange);
    return *this;
  }
  // May be missing or null; else a text or a number, cut when shown.
  FieldCheck& shown(std::string_view key) {
    if (!problem_ && present(key)) note(key, platform::jsonin::text(object_, key, kShownText).problem());
    return *this;
  }
  // Takes the outcome of a test made elsewhere. `what` becomes the whole problem text, with no key
  // put before it.
  FieldCheck& check(bool ok, std::string_view what) {
    if (!problem_ && !ok) problem_ = std::string(what);
    return *this;
  }
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  bool present(std::string_view key) const {
    const Json* v = member(object_, key);
    return v && !v->is_null();
  }
  // kNone changes nothing, so callers hand over the outcome of a reading without looking at it
  // first.
  FieldCheck& note(std::string_view key, Problem problem) {
    if (problem != Problem::kNone) problem_ = std::string(key) + " " + platform::jsonin::describeProblem(problem);
    return *this;
  }

  // A reference, not a copy: the object has to outlive the check.
  const Json& object_;
  std::optional<std::string> problem_;
};

bool priceListIsUsable(const Json* list) {
  // An issue may come without a price list, so a missing or null one passes.
  if (!list || list->is_null()) return true;
  if (!list->is_object() || list->size() > kMostQuantities) return false;
  // Each entry maps a quantity, written as text and at least 1, to its amount, which may be 0. One
  // bad entry refuses the whole list, and with it the issue.
  for (const auto& [quantity, amount] : list->items()) {
    if (!platform::jsonin::integerOfText(quantity, 1, int64_t(kMostShares))) return false;
    if (!platform::jsonin::unsignedInteger(&amount, 0, kMostAmount)) return false;
  }
  return true;
}

}  // namespace

// The first failure in the order of the chain is the one reported. While state is -1, buy_count
// and buy_amount are not looked at, so a bad value there does not cost the issue its place.
std::optional<std::string> problemOfIssue(const Json& issue) {
  if (!issue.is_object()) return "not an object";
  FieldCheck c(issue);
  c.required("state", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
      .handle("stock_code", kLongestHandle, true)
      .handle("tid", kLongestHandle)
      .handle("prospectus", kLongestURL)
      .handle("company_info", kLongestURL)
      .optional("lot_size", kMostShares)
      .optional("price", kMostAmount)
      .optional("admission", kMostAmount)
      .optional("board_time", kLatestTime)
      .optional("end_time", kLatestTime)
      .optional("created", kLatestTime)
      .optional("publish_time", kLatestTime)
      .optional("start_time", kLatestTime)
      .optionalSigned("sort")
      .shown("stock_name")
      .shown("currency")
      .check(priceListIsUsable(member(issue, "price_list")), "price_list unusable");
  // The user's own subscription counts only with a subscription: a quantity,
  // and the amount as the server writes it for display.
  if (!c.problem() && integer(member(issue, "state")) != -1) c.optional("buy_count", kMostShares).shown("buy_amount");
  return c.problem();
}

// Only state is required: unlike an issue, a record passes without a stock_code. Here buy_amount
// is a number within kMostAmount, whereas in an issue it is a text for display.
std::optional<std::string> problemOfRecord(const Json& record) {
  if (!record.is_object()) return "not an object";
  FieldCheck c(record);
  c.required("state", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
      .handle("tid", kLongestHandle)
      .handle("stock_code", kLongestHandle)
      .handle("sid", kLongestHandle)
      .handle("uid", kLongestHandle)
      .optional("buy_amount", kMostAmount)
      .optional("buy_count", kMostShares)
      .optional("created", kLatestTime)
      .optional("modified", kLatestTime)
      .optional("flow_state", std::numeric_limits<uint32_t>::max())
      .optional("user_order_state", std::numeric_limits<uint32_t>::max())
      .shown("stock_name")
      .shown("state_s");
  return c.problem();
}

}  // namespace jwipojson
