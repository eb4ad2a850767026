#include "ui/trade/JWTradeFieldRule.h"

#include <algorithm>

namespace tradeform {

namespace {

bool fieldRuleIsDigit(char c) { return c >= '0' && c <= '9'; }
bool fieldRuleIsCapital(char c) { return c >= 'A' && c <= 'Z'; }

bool fieldRuleAcceptsPrice(const FieldRule& rule, const std::string& text) {
  if (rule.textMax && text.size() > rule.textMax) return false;
  // Digits first: a text never starts with the point.
  if (!fieldRuleIsDigit(text.front())) return false;
  std::size_t integerDigits = 0, fractionDigits = 0;
  bool point = false;
  int64_t whole = 0;
  for (char c : text) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!fieldRuleIsDigit(c)) {
      return false;
    } else if (point) {
      ++fractionDigits;
    } else {
      ++integerDigits;
      // Saturates well before overflow: the bounds below are far smaller.
      if (whole < int64_t{1} << 40) whole = whole * 10 + (c - '0');
    }
  }
  if (rule.integerDigits && integerDigits > rule.integerDigits) return false;
  if (fractionDigits > rule.fractionDigits) return false;
  if (rule.integerMax && whole > rule.integerMax) return false;
  return true;
}

bool fieldRuleAcceptsQuantity(const std::string& text) {
  std::size_t digits = 0;
  for (char c : text) {
    if (c == ',') continue;
    if (!fieldRuleIsDigit(c)) return false;
    ++digits;
  }
  return digits <= kQuantityDigitsMax;
}

bool fieldRuleAcceptsCode(const FieldRule& rule, std::string text) {
  if (rule.codeMayEndInHK && text.size() > 3 && text.compare(text.size() - 3, 3, ".HK") == 0) text.resize(text.size() - 3);
  if (text.size() > kCodeTextMax) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return fieldRuleIsDigit(c) || fieldRuleIsCapital(c); });
}

}  // namespace

bool FieldRule::accepts(const std::string& text) const {
  if (text.empty()) return true;
  switch (kind) {
    case FieldKind::Price: return fieldRuleAcceptsPrice(*this, text);
    case FieldKind::Quantity: return fieldRuleAcceptsQuantity(text);
    case FieldKind::Code: return fieldRuleAcceptsCode(*this, text);
  }
  return false;
}

std::string FieldRule::normalized(const std::string& typed) const {
  if (kind != FieldKind::Code) return typed;
  std::string out = typed;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

FieldRule codeRule(bool hongKong) { return FieldRule{FieldKind::Code, 0, 0, 0, 0, hongKong}; }

FieldRule quantityRule() { return FieldRule{FieldKind::Quantity}; }

FieldRule hongKongPriceRule() { return FieldRule{FieldKind::Price, 0, 3, 9999, 7}; }

FieldRule usPriceRule() { return FieldRule{FieldKind::Price, 6, 5}; }

std::string replacedText(const std::string& text, std::size_t location, std::size_t length,
                         const std::string& replacement) {
  location = std::min(location, text.size());
  length = std::min(length, text.size() - location);
  std::string out = text;
  out.replace(location, length, replacement);
  return out;
}

}  // namespace tradeform
