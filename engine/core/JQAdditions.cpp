/*
 * Turns numbers into display text, and also hashes, encodes and parses text. Most number texts run
 * from a JQNumber through formatUnsigned or formatDouble into formatDigits, which rounds, signs
 * and groups a string of decimal digits under a NumberStyle. Prices in thousandths and the Chinese
 * units instead use fmt's fixed decimals. jwFiveZeroNumber goes the other way, from text to a
 * five-zero count, and also works on decimal digits to avoid binary rounding. The functions share
 * only constant tables, so no order of calls is needed.
 */
#include "engine/core/JQAdditions.h"

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/NumberConversion.h"

// ---------------------------------------------------------------------------
// JQNumber

bool JQNumber::isNegative() const {
  switch (kind_) {
    case Kind::Signed: return i_ < 0;
    case Kind::Unsigned: return false;
    case Kind::Double: return d_ < 0;
  }
  return false;
}

int64_t JQNumber::longLongValue() const {
  switch (kind_) {
    case Kind::Signed: return i_;
    // Values above the signed maximum wrap: 2^64 - 1 reads as -1.
    case Kind::Unsigned: return static_cast<int64_t>(u_);
    case Kind::Double:
      return platform::saturatingInt64(d_);
  }
  return 0;
}

uint64_t JQNumber::unsignedLongLongValue() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<uint64_t>(i_);
    case Kind::Unsigned: return u_;
    case Kind::Double:
      if (std::isnan(d_)) return 0;
      // Converting a negative double straight to an unsigned type is undefined, so it goes through
      // the signed value first: -1.5 becomes -1, then 2^64 - 1.
      if (d_ < 0) return static_cast<uint64_t>(longLongValue());
      // The bound is 2^64, which a double holds exactly; the largest uint64_t does not fit a
      // double. Anything below the bound can be cast.
      if (d_ >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
      return static_cast<uint64_t>(d_);
  }
  return 0;
}

double JQNumber::doubleValue() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned: return static_cast<double>(u_);
    case Kind::Double: return d_;
  }
  return 0;
}

namespace {

// ---------------------------------------------------------------------------
// The number formatter: decimal digits of the value (exact for integers, the
// shortest round-trip digits for doubles, as the platform formatter reads
// them), rounded half to even at the maximum number of decimals.

struct NumberStyle {
  bool grouping;
  // Shorter fractions are padded with zeros up to this count; trailing zeros beyond it are
  // removed.
  int minFraction;
  int maxFraction;
  bool plusForPositive;
};

// The initialisers follow the field order: grouping, fewest decimals, most decimals, plus sign.
// For 1234.5, kStringStyle gives "1,234.5", kSignedStyle "+1,234.50" and kKMBStyle "1234.5".
constexpr NumberStyle kStringStyle{true, 0, 3, false};
constexpr NumberStyle kSignedStyle{true, 2, 3, true};
constexpr NumberStyle kKMBStyle{false, 0, 1, false};
constexpr NumberStyle kAutoFractionStyle{false, 0, 5, false};
constexpr NumberStyle kMiniTwoStyle{true, 2, 5, false};
constexpr NumberStyle kOneFractionStyle{true, 1, 1, false};

// digits: significant decimal digits without leading zeros ("" for zero);
// pointPos: how many of them (or implied zeros) stand before the point.
std::string formatDigits(bool negative, std::string_view digits, int pointPos, const NumberStyle& style) {
  std::string intPart;
  std::string fracPart;
  const int len = static_cast<int>(digits.size());
  // The value is 0.digits x 10^pointPos. With digits "125", pointPos 1 gives 1.25, -1 gives 0.0125
  // and 5 gives 12500.
  if (pointPos <= 0) {
    intPart = "0";
    fracPart.assign(static_cast<size_t>(-pointPos), '0');
    fracPart.append(digits);
  } else if (pointPos >= len) {
    intPart.assign(digits);
    intPart.append(static_cast<size_t>(pointPos - len), '0');
  } else {
    intPart.assign(digits.substr(0, static_cast<size_t>(pointPos)));
    fracPart.assign(digits.substr(static_cast<size_t>(pointPos)));
  }
  if (intPart.empty()) intPart = "0";

  const size_t maxFrac = static_cast<size_t>(style.maxFraction);
  if (fracPart.size() > maxFrac) {
    const char first = fracPart[maxFrac];
    bool roundUp = first > '5';
    // A lone 5 is a tie and goes to the even neighbour; any nonzero digit after it breaks the tie
    // upwards. At three decimals 0.0625 gives 0.062, while 0.0635 gives 0.064.
    if (first == '5') {
      const bool moreAfter = fracPart.find_first_not_of('0', maxFrac + 1) != std::string::npos;
      const char kept = maxFrac > 0 ? fracPart[maxFrac - 1] : intPart.back();
      roundUp = moreAfter || ((kept - '0') % 2 == 1);
    }
    fracPart.resize(maxFrac);
    if (roundUp) {
      // Both parts are joined so that a carry can cross the decimal point. 9.9996 at three
      // decimals becomes "9999", turns into "0000", gains a leading 1 and splits into "10" and
      // "000".
      std::string all = intPart + fracPart;
      int i = static_cast<int>(all.size()) - 1;
      for (; i >= 0; --i) {
        if (all[static_cast<size_t>(i)] == '9') {
          all[static_cast<size_t>(i)] = '0';
        } else {
          ++all[static_cast<size_t>(i)];
          break;
        }
      }
      if (i < 0) all.insert(all.begin(), '1');
      intPart = all.substr(0, all.size() - maxFrac);
      fracPart = all.substr(all.size() - maxFrac);
    }
  }
  while (fracPart.size() > static_cast<size_t>(style.minFraction) && fracPart.back() == '0') fracPart.pop_back();
  while (fracPart.size() < static_cast<size_t>(style.minFraction)) fracPart.push_back('0');

  std::string out;
  out.reserve(intPart.size() + intPart.size() / 3 + fracPart.size() + 3);
  // The sign comes from the value before rounding, so -0.0001 at three decimals prints "-0". Zero
  // arrives with no digits and therefore gets no plus.
  if (negative) {
    out.push_back('-');
  } else if (style.plusForPositive && len > 0) {
    out.push_back('+');
  }
  if (style.grouping) {
    const size_t n = intPart.size();
    for (size_t i = 0; i < n; ++i) {
      // A comma goes in where the number of digits still to come is a multiple of 3, so "1234567"
      // becomes "1,234,567".
      if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
      out.push_back(intPart[i]);
    }
  } else {
    out += intPart;
  }
  if (!fracPart.empty()) {
    out.push_back('.');
    out += fracPart;
  }
  return out;
}

std::string formatUnsigned(bool negative, uint64_t magnitude, const NumberStyle& style) {
  std::array<char, 24> buf{};
  // Zero is passed as an empty digit string, which is how formatDigits recognises it.
  if (magnitude == 0) return formatDigits(false, "", 1, style);
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude);
  (void)ec;
  const std::string_view digits(buf.data(), static_cast<size_t>(end - buf.data()));
  return formatDigits(negative, digits, static_cast<int>(digits.size()), style);
}

std::string formatDouble(double v, const NumberStyle& style) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-∞" : (style.plusForPositive ? "+∞" : "∞");
  if (v == 0) return formatDigits(false, "", 1, style);
  // Shortest round-trip digits in scientific form: "d.ddde±XX".
  std::array<char, 40> buf{};
  // Without a precision, to_chars writes the fewest digits that read back as the same double, so
  // 0.1 is rounded from "1" and not from its long binary expansion.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::scientific);
  (void)ec;
  const std::string_view text(buf.data(), static_cast<size_t>(end - buf.data()));
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits.push_back(text[i]);
  int exponent = 0;
  const char* expBegin = text.data() + e + 1;
  // from_chars accepts a minus but not a plus, so the plus has to be skipped.
  if (*expBegin == '+') ++expBegin;
  std::from_chars(expBegin, text.data() + text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Scientific form has one digit before the point, hence the + 1: 1234.5 is "1.2345e+03", giving
  // digits "12345" and pointPos 4.
  return formatDigits(v < 0, digits, exponent + 1, style);
}

std::string formatNumber(const JQNumber& n, const NumberStyle& style) {
  // Integers bypass double, which would lose digits above 2^53.
  if (!n.isInteger()) return formatDouble(n.doubleValue(), style);
  if (n.isNegative()) {
    const int64_t v = n.longLongValue();
    // Subtracting in unsigned arithmetic also gives the right magnitude for the smallest int64_t,
    // whose negation would overflow.
    return formatUnsigned(true, 0 - static_cast<uint64_t>(v), style);
  }
  return formatUnsigned(false, n.unsignedLongLongValue(), style);
}

// "%.Nf" with N clamped to the decimal formats 0 to 3.
std::string fixedDecimals(double v, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 3) decimals = 3;
  return fmt::format("{:.{}f}", v, decimals);
}

// Unit texts, looked up in the localisation table with themselves as keys;
// the engine ships no translation of them.
const std::array<std::string, 4>& unitTexts() {
  static const std::array<std::string, 4> texts{"百", "万", "百万", "亿"};
  return texts;
}

// Price in thousandths with 1 to 3 decimals: the fraction is rounded on its
// own, and a fraction that rounds up to 1 carries into the integer part.
std::string priceWithDecimals(uint64_t p, int decimals) {
  uint64_t whole = p / 1000;
  const double fraction = static_cast<double>(p % 1000) / 1000.0;
  std::string f = fmt::format("{:.{}f}", fraction, decimals);
  std::string part;
  // The fraction is below 1, so its text starts with something other than 0 only when it rounded
  // up to 1. With two decimals, 150,996 has fraction 0.996, which prints as "1.00", and the result
  // is "151.00".
  if (f[0] != '0') {
    part.assign(static_cast<size_t>(decimals), '0');
    ++whole;
  } else {
    part = f.substr(2);
  }
  return fmt::format("{}.{}", whole, part);
}

}  // namespace

// ---------------------------------------------------------------------------
// Number formatting

std::string jwString(JQNumber n) { return formatNumber(n, kStringStyle); }

std::string jwSignedString(JQNumber n) { return formatNumber(n, kSignedStyle); }

std::string jwKMBString(JQNumber n) {
  static constexpr std::array<const char*, 6> kSuffixes{"", "K", "M", "B", "T", "P"};
  const int64_t v = n.longLongValue();
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Doubles have already lost their fraction here. Magnitudes below 1,000 need no suffix, and
  // those from 10^18 up are printed as plain digits.
  if (magnitude < 1000ULL || magnitude >= 1000000000000000000ULL) return formatNumber(JQNumber(v), kKMBStyle);
  uint64_t threshold = 1000;
  size_t power = 1;
  // Stops at the largest power of 1,000 not above the magnitude: 2,500,000 ends with threshold
  // 1,000,000 and "M". The bound on power keeps the index inside kSuffixes.
  while (power < 5 && magnitude >= threshold * 1000) {
    threshold *= 1000;
    ++power;
  }
  const double scaled = static_cast<double>(v) / static_cast<double>(threshold);
  // Ties go to even here too, which is why 1,250 gives "1.2K" and not "1.3K".
  return formatDouble(scaled, kKMBStyle) + kSuffixes[power];
}

std::string jwChineseString(JQNumber n) {
  const uint64_t v = n.unsignedLongLongValue();
  if (v < 10000) return fixedDecimals(static_cast<double>(v), 0);
  const bool yi = v > 99999999ULL;
  const uint64_t d = yi ? 100000000ULL : 10000ULL;
  const std::string& unit = unitTexts()[yi ? 3 : 1];
  const uint64_t r = v % d;
  // d1, d2 and d3 are the first three decimals of v / d, and the last nonzero one sets how many
  // are printed. For 12,345 they are 2, 3 and 4, so three decimals; 120,000 has no remainder and
  // prints "12万".
  const uint64_t d1 = r / (d / 10);
  const uint64_t d2 = (r % (d / 10)) / (d / 100);
  const uint64_t d3 = (r % (d / 100)) / (d / 1000);
  int k = 0;
  if (d3 != 0) {
    k = 3;
  } else if (d2 != 0) {
    k = 2;
  } else if (d1 != 0) {
    k = 1;
  } else if (r != 0) {
    // Something is left beyond the third decimal, so three zeros show that the number is not
    // exact: 100,001 prints "10.000万".
    k = 3;
  }
  // Above 1,000 units two decimals are enough: 12,345,678 prints "1234.57万".
  if (k == 3 && v > 1000 * d) k = 2;
  return fixedDecimals(static_cast<double>(v) / static_cast<double>(d), k) + unit;
}

std::string jwChineseStringWithoutFraction(JQNumber n) {
  const uint64_t v = n.unsignedLongLongValue();
  if (v < 10000) return fixedDecimals(static_cast<double>(v), 0);
  const bool yi = v > 99999999ULL;
  const uint64_t d = yi ? 100000000ULL : 10000ULL;
  // Rounds to the nearest whole unit instead of truncating: 17,000 prints "2万".
  return fixedDecimals(static_cast<double>(v) / static_cast<double>(d), 0) + unitTexts()[yi ? 3 : 1];
}

std::string jwPriceDisplayString(JQNumber n) {
  const uint64_t p = n.unsignedLongLongValue();
  // The limit is exclusive: 100,000 prints "100.000", but 100,001 prints "100.00".
  return priceWithDecimals(p, p > 100000 ? 2 : 3);
}

std::string jwPriceDisplayStringWithFractionCount(JQNumber n, int fractionCount) {
  // Integer division drops the fraction, whereas the other counts round: 12,999 gives "12" here
  // and "13.00" with two decimals.
  if (fractionCount == 0) return fmt::format("{}", n.longLongValue() / 1000);
  const uint64_t p = n.unsignedLongLongValue();
  const int decimals = (fractionCount == 2 || fractionCount == 3) ? fractionCount : 1;
  return priceWithDecimals(p, decimals);
}

namespace {
// A five-zero count in units of the currency, for printing.
double fiveZeroUnits(JQNumber n) { return static_cast<double>(n.longLongValue()) / JQFiveZero::kPerUnit; }
}  // namespace

std::string jwFiveZeroThreeFractionString(JQNumber n) { return fixedDecimals(fiveZeroUnits(n), 3); }

// This style neither groups nor pads. A count of 150,000 gives "1.5", against "1.500" from the
// three-decimal text and "1.50" from the mini-two text.
std::string jwFiveZeroAutoFractionString(JQNumber n) { return formatDouble(fiveZeroUnits(n), kAutoFractionStyle); }

std::string jwFiveZeroMinimalFractionString(JQNumber n) { return jwFiveZeroAutoFractionString(n); }

std::string jwFiveZeroMiniTwoFractionString(JQNumber n) { return formatDouble(fiveZeroUnits(n), kMiniTwoStyle); }

std::string jwFiveZeroMoneyString(JQNumber n) { return jwFiveZeroMiniTwoFractionString(n); }

std::string jwFiveZeroOneFractionString(JQNumber n) { return formatDouble(fiveZeroUnits(n), kOneFractionStyle); }

// jwKMBString works on whole numbers, so parts of a currency unit are dropped before scaling: a
// count of 150,000 prints "1".
std::string jwFiveZeroKMBString(JQNumber n) { return jwKMBString(JQNumber(n.longLongValue() / JQFiveZero::kPerUnit)); }

uint64_t jwHundredUnitForValue(uint64_t value) {
  if (value < 10000ULL) return 1;
  if (value < 100000000ULL) return 10000ULL;
  return 100000000ULL;
}

// Takes 100 and 1,000,000 as well, which jwHundredUnitForValue does not return. Other units,
// including 1, have no text and give "".
std::string jwHundredUnitStringForUnit(uint64_t unit) {
  switch (unit) {
    case 100ULL: return unitTexts()[0];
    case 10000ULL: return unitTexts()[1];
    case 1000000ULL: return unitTexts()[2];
    case 100000000ULL: return unitTexts()[3];
    default: return {};
  }
}

std::string jwHundredUnitStringForValue(uint64_t value, uint64_t unit, int fractionCount) {
  // The replacement is at least 1, so the division below cannot divide by zero.
  if (unit == 0) unit = jwHundredUnitForValue(value);
  // The division is done on integers before the conversion, so decimals are zeros: 19,999 with
  // unit 10,000 and two decimals prints "1.00".
  return fixedDecimals(static_cast<double>(value / unit), fractionCount);
}

// ---------------------------------------------------------------------------
// Text helpers

std::string md5Digest(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // A failed digest returns "", which cannot be mistaken for the 32 digits of a real one.
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr) != 1) {
    LOG_ERROR("MD5 digest failed");
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

std::string jwPercentEncode(std::string_view value) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  // Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: "万" gives
  // "%E4%B8%87". The unsigned type keeps ch >> 4 within 0 to 15 for bytes above 0x7F.
  for (unsigned char ch : value) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
        ch == '_' || ch == '~') {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(kHex[ch >> 4]);
      out.push_back(kHex[ch & 0x0F]);
    }
  }
  return out;
}

std::string base64StringWithData(const uint8_t* bytes, int length) {
  if (bytes == nullptr || length <= 0) return {};
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t n = static_cast<size_t>(length);
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  // Each 3 bytes form a 24-bit word that is read out as four 6-bit indexes, highest first. Writing
  // the test as i + 3 <= n avoids the unsigned wrap that n - 3 would have for short input.
  for (; i + 3 <= n; i += 3) {
    const uint32_t w = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(w >> 18) & 63]);
    out.push_back(kAlphabet[(w >> 12) & 63]);
    out.push_back(kAlphabet[(w >> 6) & 63]);
    out.push_back(kAlphabet[w & 63]);
  }
  // One leftover byte fills two characters, with zero bits at the end, and two fill three; "="
  // pads the group to four. "A" gives "QQ==" and "AB" gives "QUI=".
  if (n - i == 1) {
    const uint32_t w = uint32_t{bytes[i]} << 16;
    out.push_back(kAlphabet[(w >> 18) & 63]);
    out.push_back(kAlphabet[(w >> 12) & 63]);
    out += "==";
  } else if (n - i == 2) {
    const uint32_t w = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out.push_back(kAlphabet[(w >> 18) & 63]);
    out.push_back(kAlphabet[(w >> 12) & 63]);
    out.push_back(kAlphabet[(w >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

int64_t jwFiveZeroNumber(std::string_view text) {
  // Read exactly in decimal, so "0.000015" gives 2 and not whatever the
  // nearest double happens to round to.
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  // Only the sign is kept here; the number is built as a magnitude, so rounding half up on it
  // means half away from zero: "-0.000015" gives -2.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::string digits;  // significant digits, leading zeros dropped
  int pointPos = 0;    // digits before the decimal point, relative to `digits`
  bool sawDigit = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    sawDigit = true;
    if (digits.empty() && text[i] == '0') continue;
    digits.push_back(text[i]);
    ++pointPos;
  }
  if (i < n && text[i] == '.') {
    ++i;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      sawDigit = true;
      if (digits.empty() && text[i] == '0') {
        // Zeros between the point and the first significant digit move the point left instead of
        // being stored: "0.000015" becomes digits "15" with pointPos -4.
        --pointPos;
        continue;
      }
      digits.push_back(text[i]);
    }
  }
  if (!sawDigit) return 0;
  if (i + 1 < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
    int exponent = 0;
    bool sawExp = false;
    for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j) {
      sawExp = true;
      // Digits past this size are read but ignored, so the exponent stays below 1,000,000 and
      // cannot overflow int.
      if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
    }
    // An "e" with no digits after it is ignored, so "5e" reads as 5.
    if (sawExp) pointPos += expNegative ? -exponent : exponent;
  }
  // Leaves before the range check, so a zero with a huge exponent such as "0e50" is still 0 and
  // logs nothing.
  if (digits.empty()) return 0;

  // value * 100,000 = 0.digits x 10^(pointPos + 5)
  const int intDigits = pointPos + 5;
  // Any 19-digit number fits in uint64_t, so the loop below cannot wrap; the tighter signed limit
  // is checked after rounding.
  if (intDigits > 19) {
    LOG_WARN("five-zero number out of range ({} integer digits)", intDigits);
    return 0;
  }
  uint64_t magnitude = 0;
  for (int k = 0; k < intDigits; ++k) {
    // Positions past the stored digits count as zeros: "12" has intDigits 7 and gives 1,200,000.
    const int digit = k < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(k)] - '0' : 0;
    magnitude = magnitude * 10 + static_cast<uint64_t>(digit);
  }
  // With intDigits 0 the first digit itself decides the rounding: "0.000005" gives 1. Below 0 the
  // value is under a tenth of a count, so nothing is rounded up.
  const int firstDropped = intDigits < 0 ? -1 : intDigits;
  if (firstDropped >= 0 && firstDropped < static_cast<int>(digits.size()) && digits[static_cast<size_t>(firstDropped)] >= '5')
    ++magnitude;
  // The negative range reaches one further, to 2^63; negating in unsigned arithmetic below lets
  // that value through without signed overflow.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) {
    LOG_WARN("five-zero number out of range");
    return 0;
  }
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}
