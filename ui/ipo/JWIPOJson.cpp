#include "ui/ipo/JWIPOJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace jwipojson {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int64_t ofDouble(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return kMax;
  if (d <= -9.2233720368547758e18) return kMin;
  return static_cast<int64_t>(d);
}

}  // namespace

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
    if (!negative) {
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
  if (value->is_number_float()) return value->get<double>() != 0;
  if (value->is_number()) return integer(value) != 0;
  if (!value->is_string()) return false;
  const std::string& s = value->get_ref<const std::string&>();
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  const char c = s[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace jwipojson
