/*
 * Turns an order's name, quantity and total into plain strings for the confirmation, without
 * keeping state. A total that fits 64 bits goes through the shared price formatter; a larger one
 * is written out digit by digit.
 */
#include "ui/trade/JWOrderConfirmationTexts.h"

#include <QString>

#include <limits>

#include "engine/core/JQAdditions.h"

namespace jworderconfirm {

namespace {
constexpr std::size_t kLongName = 16;
constexpr std::size_t kKeptCharacters = 14;
constexpr int kDecimals = 5;
}  // namespace

std::string nameText(const std::string& name) {
  // UTF-32 holds one element per code point, so the cut can't split a multi-byte character. A
  // 15-character name stays whole.
  const std::u32string chars = QString::fromStdString(name).toStdU32String();
  if (chars.size() < kLongName) return name;
  return QString::fromStdU32String(chars.substr(0, kKeptCharacters)).toStdString() + "...";
}

std::string quantityText(std::int64_t quantity) { return std::to_string(quantity); }

std::string totalText(std::int64_t quantity, std::int64_t price) {
  // Two 64-bit factors always fit in 128 bits.
  const __int128 total = static_cast<__int128>(quantity) * price;
  if (total >= std::numeric_limits<std::int64_t>::min() && total <= std::numeric_limits<std::int64_t>::max()) {
    return jwFiveZeroAutoFractionString(static_cast<std::int64_t>(total));
  }
  // Beyond 64 bits: the exact decimal, trailing zeros of the fraction dropped.
  const bool negative = total < 0;
  // Adding one before negating keeps the step in range even for the lowest 128-bit value.
  unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(total + 1)) + 1 : static_cast<unsigned __int128>(total);
  std::string digits;
  while (magnitude > 0) {
    digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
    magnitude /= 10;
  }
  // More than 19 digits here, so the integer part is never empty.
  std::string whole = digits.substr(0, digits.size() - kDecimals);
  // 2 × 4611686018427387904 gives 9223372036854775808, which splits into 92233720368547 and 75808.
  std::string fraction = digits.substr(digits.size() - kDecimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = negative ? "-" : "";
  text += whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace jworderconfirm
