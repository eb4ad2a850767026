/*
 * Pins the exact text and numbers produced by the free formatting, parsing and digest functions.
 * Most cases are tables of input and expected output run through one loop, with the input in the
 * failure message. The FiveZero functions take integers scaled by 100,000, so 150000 stands for
 * 1.5, while the price functions take thousandths, so 12345 stands for 12.345. Rounding differs
 * between functions, and the tables hold ties and threshold values to keep those differences
 * fixed.
 */
#include "engine/core/JQAdditions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

struct IntCase {
  int64_t value;
  const char* expected;
};

TEST(JQAdditionsTest, KMBStringScalesByPowersOfThousandAndRoundsHalfToEven) {
  // The unit is chosen from the unrounded size, so 999999 becomes 999.999K and then prints as
  // 1000K, not 1M. Ties go to the even digit: 1.25 gives 1.2, 1.35 gives 1.4 and 3.45 gives 3.4.
  // From 10^18 on, in either direction, the plain digits are printed.
  const std::vector<IntCase> cases = {
      {0, "0"},
      {999, "999"},
      {-999, "-999"},
      {1000, "1K"},
      {1250, "1.2K"},  // halves to even
      {1350, "1.4K"},
      {1251, "1.3K"},
      {-1500, "-1.5K"},
      {999999, "1000K"},  // stays with the threshold it reached
      {2500000, "2.5M"},
      {1000000000, "1B"},
      {3450000000000, "3.4T"},
      {7000000000000000, "7P"},
      {999999999999999999, "1000P"},
      {1000000000000000000, "1000000000000000000"},
      {-1000000000000000000, "-1000000000000000000"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(jwKMBString(c.value), c.expected) << c.value;
}

TEST(JQAdditionsTest, FiveZeroKMBTruncatesBeforeScaling) {
  // Dropping the fraction first matters here: rounding 1250.99999 to 1251 would print 1.3K instead
  // of 1.2K.
  EXPECT_EQ(jwFiveZeroKMBString(int64_t{125099999}), "1.2K");  // 1250.99999 -> 1250
  EXPECT_EQ(jwFiveZeroKMBString(int64_t{-99999}), "0");
}

TEST(JQAdditionsTest, ChineseUnits) {
  // Whole multiples print no decimals and short fractions print only what they need, as in 1.5 and
  // 1.23. A longer fraction is cut to a fixed width and keeps its zeros, so 1.0001 prints as
  // 1.000. The unit is again chosen before rounding: 99999999 is 9999.9999万 and becomes 10000.00万,
  // not 1亿.
  const std::vector<std::pair<uint64_t, const char*>> cases = {
      {0, "0"},
      {9999, "9999"},
      {10000, "1万"},
      {12345, "1.234万"},  // three decimals of 1.2345
      {10001, "1.000万"},  // digits only beyond the third decimal
      {20000, "2万"},
      {15000, "1.5万"},
      {12300, "1.23万"},
      {99999999, "10000.00万"},  // above 1,000 x 10^4: two decimals
      {9999999, "1000.000万"},
      {100000000, "1亿"},
      {150000000, "1.5亿"},
      {12345678900ULL, "123.457亿"},
      {123456789000000ULL, "1234567.89亿"},  // above 1,000 x 10^8: two decimals
      {99900123456ULL, "999.001亿"},
      {100012345678ULL, "1000.12亿"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(jwChineseString(value), expected) << value;
}

TEST(JQAdditionsTest, ChineseUnitsWithoutFraction) {
  EXPECT_EQ(jwChineseStringWithoutFraction(uint64_t{9999}), "9999");
  EXPECT_EQ(jwChineseStringWithoutFraction(uint64_t{12345}), "1万");
  // 9999.9999 rounds up to 10000 but stays in the smaller unit, since the unit was already chosen.
  EXPECT_EQ(jwChineseStringWithoutFraction(uint64_t{99999999}), "10000万");
  EXPECT_EQ(jwChineseStringWithoutFraction(uint64_t{250000000}), "2亿");  // %.0f halves to even
  EXPECT_EQ(jwChineseStringWithoutFraction(uint64_t{350000000}), "4亿");
}

TEST(JQAdditionsTest, PriceDisplay) {
  // Up to and including 100.000 a price shows three decimals, and above it two, so 100000 gives
  // "100.000" while 100001 gives "100.00". Trailing zeros stay.
  const std::vector<std::pair<uint64_t, const char*>> cases = {
      {12345, "12.345"}, {100000, "100.000"}, {100500, "100.50"}, {5, "0.005"},
      {100996, "101.00"}, {100994, "100.99"}, {0, "0.000"}, {999999, "1000.00"},
      {100001, "100.00"}, {200125, "200.12"},  // 0.125 is exact: half to even
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(jwPriceDisplayString(value), expected) << value;
}

TEST(JQAdditionsTest, PriceDisplayWithFractionCount) {
  struct Case {
    uint64_t price;
    int count;
    const char* expected;
  };
  // A count of 0 cuts rather than rounds, so 12.999 gives 12, while counts 1 and 2 round it to
  // 13.0 and 13.00. Counts outside 0 to 3, here 7 and -1, fall back to one decimal.
  const std::vector<Case> cases = {
      {12999, 0, "12"},     {12999, 3, "12.999"}, {12999, 2, "13.00"}, {12999, 1, "13.0"},
      {12999, 7, "13.0"},   {12340, 1, "12.3"},   {12960, 1, "13.0"},  {5, 2, "0.01"},
      {12345, -1, "12.3"},  {500, 2, "0.50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(jwPriceDisplayStringWithFractionCount(c.price, c.count), c.expected) << c.price << " n=" << c.count;
}

TEST(JQAdditionsTest, GroupedStrings) {
  EXPECT_EQ(jwString(0), "0");
  EXPECT_EQ(jwString(1234567), "1,234,567");
  EXPECT_EQ(jwString(-1234567), "-1,234,567");
  EXPECT_EQ(jwString(123), "123");
  EXPECT_EQ(jwString(1234.5), "1,234.5");
  EXPECT_EQ(jwString(0.1234), "0.123");
  EXPECT_EQ(jwString(0.0625), "0.062");  // half to even
  EXPECT_EQ(jwString(2.675), "2.675");
  // Rounding to three decimals carries into a new thousands group, and the zeros it leaves are
  // dropped.
  EXPECT_EQ(jwString(999.9996), "1,000");
  // The largest unsigned 64-bit value must keep every digit; a detour through double would round
  // it.
  EXPECT_EQ(jwString(uint64_t{18446744073709551615ULL}), "18,446,744,073,709,551,615");

  EXPECT_EQ(jwSignedString(1.5), "+1.50");
  EXPECT_EQ(jwSignedString(-1234.5678), "-1,234.568");
  // Zero takes no sign, and signed texts show at least two and at most three decimals.
  EXPECT_EQ(jwSignedString(0), "0.00");
  EXPECT_EQ(jwSignedString(12), "+12.00");
}

TEST(JQAdditionsTest, FiveZeroConversions) {
  EXPECT_EQ(jwFiveZeroThreeFractionString(int64_t{123456789}), "1234.568");
  // -50 stands for -0.0005, which rounds away from zero to -0.001.
  EXPECT_EQ(jwFiveZeroThreeFractionString(int64_t{-50}), "-0.001");

  EXPECT_EQ(jwFiveZeroAutoFractionString(int64_t{123456789}), "1234.56789");
  EXPECT_EQ(jwFiveZeroAutoFractionString(int64_t{150000}), "1.5");
  EXPECT_EQ(jwFiveZeroAutoFractionString(int64_t{100000000000}), "1000000");
  EXPECT_EQ(jwFiveZeroMinimalFractionString(int64_t{1}), "0.00001");

  EXPECT_EQ(jwFiveZeroMiniTwoFractionString(int64_t{123456789}), "1,234.56789");
  EXPECT_EQ(jwFiveZeroMoneyString(int64_t{100000000000}), "1,000,000.00");
  EXPECT_EQ(jwFiveZeroMoneyString(int64_t{-12300000}), "-123.00");
  // Money text has at least two decimals but does not cut longer fractions: 1230 stands for 0.0123
  // and prints in full.
  EXPECT_EQ(jwFiveZeroMoneyString(int64_t{1230}), "0.0123");

  EXPECT_EQ(jwFiveZeroOneFractionString(int64_t{123456789}), "1,234.6");
  EXPECT_EQ(jwFiveZeroOneFractionString(int64_t{125000}), "1.2");
  EXPECT_EQ(jwFiveZeroOneFractionString(int64_t{0}), "0.0");
}

TEST(JQAdditionsTest, FiveZeroNumberReadsDecimalTextExactly) {
  // Text is scaled by 100,000 and rounded: "0.000015" is 1.5 and gives 2, "0.000014999" is 1.4999
  // and gives 1. Reading stops at the first character that does not belong, so "1,000" counts as
  // 1. A result outside the signed 64-bit range gives 0, not the nearest limit; the negative limit
  // itself still fits.
  const std::vector<std::pair<const char*, int64_t>> cases = {
      {"1", 100000},        {"1.23456", 123456},   {"-1.5", -150000},     {"0.000015", 2},
      {"-0.000015", -2},    {"0.000014999", 1},    {"  12.5abc", 1250000}, {"+3", 300000},
      {".5", 50000},        {"1e2", 10000000},     {"1.5E-5", 2},          {"", 0},
      {"abc", 0},           {"-", 0},              {"0.0000049", 0},       {"1,000", 100000},
      {"92233720368547.75807", INT64_MAX},         {"-92233720368547.75808", INT64_MIN},
      {"92233720368547.75808", 0},                 {"1e400", 0},
      {"000000000000000000000000012", 1200000},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(jwFiveZeroNumber(text), expected) << '"' << text << '"';
}

TEST(JQAdditionsTest, HundredUnits) {
  EXPECT_EQ(jwHundredUnitForValue(0), 1u);
  EXPECT_EQ(jwHundredUnitForValue(9999), 1u);
  EXPECT_EQ(jwHundredUnitForValue(10000), 10000u);
  EXPECT_EQ(jwHundredUnitForValue(99999999), 10000u);
  EXPECT_EQ(jwHundredUnitForValue(100000000), 100000000u);

  EXPECT_EQ(jwHundredUnitStringForUnit(100), "百");
  EXPECT_EQ(jwHundredUnitStringForUnit(10000), "万");
  EXPECT_EQ(jwHundredUnitStringForUnit(1000000), "百万");
  EXPECT_EQ(jwHundredUnitStringForUnit(100000000), "亿");
  EXPECT_EQ(jwHundredUnitStringForUnit(1), "");
  EXPECT_EQ(jwHundredUnitStringForUnit(1000), "");

  // Unit 0 means the unit is picked from the value, here 10000. The division drops the remainder,
  // 123456 / 10000 = 12, so the requested decimals are zeros.
  EXPECT_EQ(jwHundredUnitStringForValue(123456, 0, 2), "12.00");
  EXPECT_EQ(jwHundredUnitStringForValue(123456, 100, 0), "1234");
  EXPECT_EQ(jwHundredUnitStringForValue(999, 0, 9), "999.000");  // count clamped to 3
  EXPECT_EQ(jwHundredUnitStringForValue(999, 0, -4), "999");
  EXPECT_EQ(jwHundredUnitStringForValue(250000000, 0, 1), "2.0");
}

TEST(JQAdditionsTest, Md5MatchesRfc1321Vectors) {
  // The two longest inputs need more than one 64-byte block: 62 characters leave no room for the
  // padding and length, and 80 characters overflow the block by themselves.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(md5Digest(text), digest) << '"' << text << '"';
  // Non-ASCII text is digested as its UTF-8 bytes; embedded NULs count.
  EXPECT_EQ(md5Digest("万"), md5Digest(std::string_view("\xE4\xB8\x87", 3)));
  EXPECT_NE(md5Digest(std::string_view("a\0b", 3)), md5Digest("a"));
}

TEST(JQAdditionsTest, Base64MatchesRfc4648Vectors) {
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [data, expected] : cases) {
    EXPECT_EQ(base64StringWithData(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size())),
              expected)
        << data;
  }
  // The first three bytes split into the six-bit values 62, 63, 62, 63, which are the two symbols
  // outside letters and digits. The last byte exercises padding.
  const uint8_t high[] = {0xFB, 0xFF, 0xBF, 0x00};
  EXPECT_EQ(base64StringWithData(high, 4), "+/+/AA==");
  EXPECT_EQ(base64StringWithData(high, 0), "");
  // A negative length and a null pointer both count as no data.
  EXPECT_EQ(base64StringWithData(high, -3), "");
  EXPECT_EQ(base64StringWithData(nullptr, 5), "");
}

TEST(JQAdditionsTest, NumberConversionsDoNotOverflow) {
  // Converting an out-of-range double to an integer is undefined in C++, so the wrapper must clamp
  // to the limits and turn NaN into 0.
  EXPECT_EQ(JQNumber(1e300).longLongValue(), INT64_MAX);
  EXPECT_EQ(JQNumber(-1e300).longLongValue(), INT64_MIN);
  EXPECT_EQ(JQNumber(std::numeric_limits<double>::quiet_NaN()).longLongValue(), 0);
  EXPECT_EQ(JQNumber(-2.9).longLongValue(), -2);
  EXPECT_EQ(jwKMBString(1e300), "9223372036854775807");
  EXPECT_EQ(jwString(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(jwPriceDisplayString(12345.9), "12.345");  // read as an integer count
}

}  // namespace
