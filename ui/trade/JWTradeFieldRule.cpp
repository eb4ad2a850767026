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

// Digits grouped in threes with commas, the first group of one to three.
bool fieldRuleIsGroupedNumber(const std::string& text) {
  const auto firstComma = text.find(',');
  if (firstComma == 0 || firstComma == std::string::npos || firstComma > 3) return false;
  std::size_t sinceComma = 0;
  bool afterComma = false;
  for (char c : text) {
    if (c == ',') {
      if (afterComma && sinceComma != 3) return false;
      afterComma = true;
      sinceComma = 0;
    } else if (fieldRuleIsDigit(c)) {
      ++sinceComma;
    } else {
      return false;
    }
  }
  return sinceComma == 3;
}

}  // namespace

bool FieldRule::acceptsTyped(const std::string& typed) const {
  if (kind != FieldKind::Quantity || typed.find(',') == std::string::npos) return true;
  return fieldRuleIsGroupedNumber(typed);
}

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
  std::string out = typed;
  if (kind == FieldKind::Code) {
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (kind == FieldKind::Price && typed == ",") {
    // A comma key: no price the ticket shows is grouped, so it can only be
    // the decimal point of a desktop with a decimal comma, or the point's
    // neighbouring key. The field shows the point at once, so what the order
    // carries is what the user sees. A pasted "1,000" may be grouped in
    // thousands and stays refused.
    out = ".";
  }
  return out;
}

FieldRule codeRule(bool hongKong) { return FieldRule{FieldKind::Code, 0, 0, 0, 0, hongKong}; }

FieldRule quantityRule() { return FieldRule{FieldKind::Quantity}; }

FieldRule hongKongPriceRule() { return FieldRule{FieldKind::Price, 0, 3, 9999, 7}; }

FieldRule usPriceRule() { return FieldRule{FieldKind::Price, 6, 5}; }

std::size_t characterCount(const std::string& text) {
  // Every byte but a continuation byte starts a character.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string replacedText(const std::string& text, std::size_t location, std::size_t length,
                         const std::string& replacement) {
  location = std::min(location, text.size());
  length = std::min(length, text.size() - location);
  std::string out = text;
  out.replace(location, length, replacement);
  return out;
}

}  // namespace tradeform
