// The numeric guards every chart computation goes through.

#include "ui/chart/ChartNumerics.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// NaN compares unequal even to itself, so the tests expect an empty optional for it and never
// compare a result with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChartNumericsTest, DivisionRefusesZeroAndNonFiniteValues) {
  struct Case {
    double n, d;
    std::optional<double> q;
  };
  // The row 1 / -0.0 is there because -0.0 equals 0.0, and 1 / inf because it is refused although
  // plain division would give 0. In the last row both operands are finite but the quotient, 1e616,
  // is beyond a double, so checking the operands alone would not be enough.
  const Case cases[] = {
      {6, 3, 2.0},     {-6, 4, -1.5},    {0, 5, 0.0},         {1, 0, std::nullopt},  {0, 0, std::nullopt},
      {1, -0.0, std::nullopt}, {kNaN, 1, std::nullopt}, {1, kNaN, std::nullopt}, {kInf, 1, std::nullopt},
      {1, kInf, std::nullopt}, {1e308, 1e-308, std::nullopt},  // overflows to inf
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chartnum::divide(c.n, c.d), c.q) << c.n << " / " << c.d;
    // No quotient in the table is -7, so a fallback cannot be mistaken for a result.
    EXPECT_EQ(chartnum::divideOr(c.n, c.d, -7), c.q.value_or(-7));
  }
}

// The fraction is dropped before the range is checked, so 2147483647.9 still fits an int32_t while
// 2147483648.0 does not.
TEST(ChartNumericsTest, ConversionsCheckRangeAndSign) {
  EXPECT_EQ(chartnum::truncateTo<int32_t>(12.9), 12);
  EXPECT_EQ(chartnum::truncateTo<int32_t>(-12.9), -12);
  EXPECT_EQ(chartnum::truncateTo<int32_t>(2147483647.9), 2147483647);
  EXPECT_EQ(chartnum::truncateTo<int32_t>(2147483648.0), std::nullopt);
  // The minimum is written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(chartnum::truncateTo<int32_t>(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(chartnum::truncateTo<int32_t>(-2147483649.0), std::nullopt);
  EXPECT_EQ(chartnum::truncateTo<uint32_t>(-1.0), std::nullopt);
  EXPECT_EQ(chartnum::truncateTo<uint32_t>(-0.5), 0u);  // truncates to zero, which fits
  EXPECT_EQ(chartnum::truncateTo<uint32_t>(4294967295.0), 4294967295u);
  EXPECT_EQ(chartnum::truncateTo<uint32_t>(4294967296.0), std::nullopt);
  // This double is exactly 2^64. The largest uint64_t, 2^64 - 1, has no double of its own and
  // rounds up to the same value, so a check against the converted maximum must exclude equality.
  // The next line is the same case at 2^63.
  EXPECT_EQ(chartnum::truncateTo<uint64_t>(1.8446744073709552e19), std::nullopt);
  EXPECT_EQ(chartnum::truncateTo<int64_t>(9.2233720368547758e18), std::nullopt);
  // Converting NaN or an infinity to an integer is undefined in C++, so these have to be turned
  // away before any cast.
  for (double bad : {kNaN, kInf, -kInf}) {
    EXPECT_EQ(chartnum::truncateTo<int32_t>(bad), std::nullopt);
    EXPECT_EQ(chartnum::truncateTo<uint64_t>(bad), std::nullopt);
    EXPECT_EQ(chartnum::truncateOr<int32_t>(bad, 5), 5);
  }
  // Saturating answers the nearest end of the range where truncateTo answers nothing; NaN has no
  // nearest end and becomes 0.
  EXPECT_EQ(chartnum::saturate<uint32_t>(-3), 0u);
  EXPECT_EQ(chartnum::saturate<uint32_t>(1e12), 4294967295u);
  EXPECT_EQ(chartnum::saturate<int32_t>(-kInf), -2147483647 - 1);
  EXPECT_EQ(chartnum::saturate<int32_t>(kNaN), 0);
  EXPECT_EQ(chartnum::saturate<int32_t>(7.7), 7);
}

// Prices are unsigned 32-bit values, in which 316000 - 320000 would wrap to 4294963296. The
// extreme cases need a signed result wider than 32 bits.
TEST(ChartNumericsTest, PriceDifferencesAreSigned) {
  EXPECT_EQ(chartnum::priceDifference(316000, 320000), -4000);
  EXPECT_EQ(chartnum::priceDifference(0, 4294967295u), -4294967295ll);
  EXPECT_EQ(chartnum::priceDifference(4294967295u, 0), 4294967295ll);
}

// The empty range starts inverted, highest 0 and lowest at the maximum. Subtracting those would
// wrap to 1, so span has to test for emptiness first. Equal ends are a range of one value, not an
// empty one.
TEST(ChartNumericsTest, AnEmptyScanIsNoRange) {
  const chartnum::ValueRange skipped;  // what a scan that counted nothing answers
  EXPECT_EQ(skipped.highest, 0u);
  EXPECT_EQ(skipped.lowest, 4294967295u);
  EXPECT_TRUE(skipped.isEmpty());
  EXPECT_EQ(skipped.span(), 0u);
  EXPECT_FALSE((chartnum::ValueRange{5, 5}).isEmpty());
  EXPECT_EQ((chartnum::ValueRange{9, 5}).span(), 4u);
  EXPECT_TRUE((chartnum::ValueRange{5, 9}).isEmpty());
}

TEST(ChartNumericsTest, ScalesNeedARealRangeAndADrawableHeight) {
  // The values 100 to 300 are laid over y 10 to 110, so 60 is halfway down and maps back to 200.
  const auto scale = chartnum::LinearScale::make(100, 300, 10, 100);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->y(100), 10.0);
  EXPECT_EQ(scale->y(300), 110.0);
  EXPECT_EQ(scale->value(60), 200.0);
  // A range of one value is accepted: there is no width to divide by, and a step of 1 in value
  // moves y by 1.
  const auto flat = chartnum::LinearScale::make(200, 200, 0, 50);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->y(201), 1.0);
  const chartnum::ValueRange skipped;
  // The inverted ends of an empty scan arrive as 4294967295 to 0, and a minimum above the maximum
  // gives no scale.
  EXPECT_FALSE(chartnum::LinearScale::make(double(skipped.lowest), double(skipped.highest), 0, 100));
  for (double h : {0.0, -5.0, kNaN, kInf}) EXPECT_FALSE(chartnum::LinearScale::make(1, 2, 0, h)) << h;
  EXPECT_FALSE(chartnum::LinearScale::make(kNaN, 2, 0, 10));
  EXPECT_FALSE(chartnum::LinearScale::make(1, kInf, 0, 10));
  EXPECT_EQ(scale->y(kNaN), std::nullopt);
  EXPECT_EQ(scale->y(kInf), std::nullopt);
  EXPECT_EQ(scale->value(kNaN), std::nullopt);
  EXPECT_TRUE(chartnum::hasArea({0, 0, 1, 1}));
  for (const uikit::Rect& r : {uikit::Rect{0, 0, 0, 5}, uikit::Rect{0, 0, 5, -1}, uikit::Rect{kNaN, 0, 5, 5},
                               uikit::Rect{0, 0, kInf, 5}})
    EXPECT_FALSE(chartnum::hasArea(r));
}

}  // namespace
