#pragma once

// Display formatting of numbers, prices and texts, and the MD5 / Base64
// helpers of the engine.
//
// Fixed-point conventions: a quote price is an integer count of 1/1,000 of
// the currency unit ("price in thousandths"); money and prices of the trade
// models are an integer count of 1/100,000 ("five-zero").
//
// Every function is safe to call from any thread.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/JQPriceUnits.h"

// A number as the formatting functions receive it: an integer or a double,
// read back as whichever kind an operation needs (like a boxed platform number).
class JQNumber {
 public:
  template <std::signed_integral T>
  constexpr JQNumber(T v) : kind_(Kind::Signed), i_(static_cast<int64_t>(v)) {}  // NOLINT
  template <std::unsigned_integral T>
  constexpr JQNumber(T v) : kind_(Kind::Unsigned), u_(static_cast<uint64_t>(v)) {}  // NOLINT
  constexpr JQNumber(double v) : kind_(Kind::Double), d_(v) {}  // NOLINT
  constexpr JQNumber(float v) : kind_(Kind::Double), d_(v) {}  // NOLINT

  bool isInteger() const { return kind_ != Kind::Double; }
  bool isNegative() const;
  // Truncates a double toward zero; out-of-range doubles saturate, NaN gives 0.
  int64_t longLongValue() const;
  uint64_t unsignedLongLongValue() const;
  double doubleValue() const;

 private:
  enum class Kind { Signed, Unsigned, Double };
  Kind kind_;
  union {
    int64_t i_;
    uint64_t u_;
    double d_;
  };
};

// --- number formatting ---

// Grouped by 3 with ",", 0 to 3 decimals.
std::string jwString(JQNumber n);
// Grouped, 2 to 3 decimals, "+" before positive values.
std::string jwSignedString(JQNumber n);
// Compact: 1,250 -> "1.2K", 2,500,000 -> "2.5M" (suffixes K M B T P).
std::string jwKMBString(JQNumber n);
// Chinese units: 12,345 -> "1.234万", 150,000,000 -> "1.5亿".
std::string jwChineseString(JQNumber n);
std::string jwChineseStringWithoutFraction(JQNumber n);

// Price in thousandths with 3 decimals (2 above 100): 12,345 -> "12.345".
std::string jwPriceDisplayString(JQNumber n);
// Price in thousandths with n decimals (0 truncates; 2, 3; else 1).
std::string jwPriceDisplayStringWithFractionCount(JQNumber n, int fractionCount);

// Five-zero fixed point.
std::string jwFiveZeroThreeFractionString(JQNumber n);
std::string jwFiveZeroAutoFractionString(JQNumber n);
std::string jwFiveZeroMinimalFractionString(JQNumber n);
std::string jwFiveZeroMiniTwoFractionString(JQNumber n);
std::string jwFiveZeroMoneyString(JQNumber n);
std::string jwFiveZeroOneFractionString(JQNumber n);
std::string jwFiveZeroKMBString(JQNumber n);

// The same for the typed units: a price of the trade models prints only
// through the five-zero texts, a quote price only through the price texts.
inline std::string jwPriceDisplayString(JQThousandths p) { return jwPriceDisplayString(JQNumber(p.count())); }
inline std::string jwFiveZeroThreeFractionString(JQFiveZero v) { return jwFiveZeroThreeFractionString(v.count()); }
inline std::string jwFiveZeroAutoFractionString(JQFiveZero v) { return jwFiveZeroAutoFractionString(v.count()); }
inline std::string jwFiveZeroMinimalFractionString(JQFiveZero v) { return jwFiveZeroMinimalFractionString(v.count()); }
inline std::string jwFiveZeroMiniTwoFractionString(JQFiveZero v) { return jwFiveZeroMiniTwoFractionString(v.count()); }
inline std::string jwFiveZeroMoneyString(JQFiveZero v) { return jwFiveZeroMoneyString(v.count()); }
inline std::string jwFiveZeroOneFractionString(JQFiveZero v) { return jwFiveZeroOneFractionString(v.count()); }
inline std::string jwFiveZeroKMBString(JQFiveZero v) { return jwFiveZeroKMBString(v.count()); }

// Hundred units: 1, 10,000 (万) or 100,000,000 (亿) by the size of the value.
uint64_t jwHundredUnitForValue(uint64_t value);
std::string jwHundredUnitStringForUnit(uint64_t unit);
// value / unit in whole numbers, printed with fractionCount (0 to 3) zero
// decimals; unit 0 picks jwHundredUnitForValue(value).
std::string jwHundredUnitStringForValue(uint64_t value, uint64_t unit, int fractionCount);

// --- text helpers ---

// 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
std::string md5Digest(std::string_view text);
// RFC 4648 Base64 with padding; "" for a length of 0 or less.
std::string base64StringWithData(const uint8_t* bytes, int length);
// RFC 3986: everything but the unreserved characters is %XX-escaped.
std::string jwPercentEncode(std::string_view value);
// The leading decimal number of the text times 100,000, rounded half away
// from zero; 0 when the text holds no number or the result does not fit.
int64_t jwFiveZeroNumber(std::string_view text);
