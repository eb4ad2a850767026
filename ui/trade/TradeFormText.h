#pragma once

// Text rules both order tickets share: what a typed code or quantity means.

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

namespace tradeform {

inline std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The integer part of a typed number; digits only, saturating.
inline int64_t integerPart(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::numeric_limits<int64_t>::max();
    value = value * 10 + (c - '0');
  }
  return value;
}

// The quantity a text shows: digits with "," between groups.
inline int64_t quantityOfText(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  return integerPart(digits);
}

// Engine quantities are unsigned; an order's are signed.
inline int64_t clampToInt64(uint64_t value) {
  return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(value);
}

}  // namespace tradeform
