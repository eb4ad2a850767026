/*
 * Checks the price type that counts hundred-thousandths, 100,000 to one unit of money, and its
 * exchange with the unsigned 32-bit count of thousandths that quotes use. Static assertions hold
 * at build time which conversions must not exist. The tests then follow a price from typed text
 * into the type, down to the narrower wire unit and back, through arithmetic at the ends of the
 * 64-bit range, and out to display text.
 */
#include "engine/core/JQPriceUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"

namespace {

// A unit slip does not compile: a quote price (an unsigned count of
// thousandths) is no five-zero amount, and a signed count is no quote price.
static_assert(!std::is_constructible_v<JQFiveZero, uint32_t>);
static_assert(!std::is_constructible_v<JQFiveZero, uint64_t>);
static_assert(!std::is_convertible_v<int64_t, JQFiveZero>);
static_assert(!std::is_constructible_v<JQThousandths, int>);
static_assert(!std::is_constructible_v<JQThousandths, int64_t>);
static_assert(!std::is_constructible_v<JQThousandths, uint64_t>);
static_assert(!std::is_constructible_v<JQFiveZero, JQThousandths>);
static_assert(!std::is_convertible_v<JQFiveZero, int64_t>);
// The models take only the typed unit, and the quote formatter no five-zero.
static_assert(!std::is_invocable_v<decltype(&JQOrder::setOldPrice), JQOrder&, int64_t>);
static_assert(!std::is_invocable_v<decltype(&JQHOrder::setTriggerPrice), JQHOrder&, uint32_t>);
static_assert(!std::is_constructible_v<JQNumber, JQFiveZero>);
// One thousandth is 100 steps of the five-zero unit, so 380.000 is 380,000 on one side and
// 38,000,000 on the other.
static_assert(JQFiveZero::fromThousandths(JQThousandths(380000u)).count() == 38'000'000);

TEST(JQPriceUnitsTest, TypedTextReadsExactlyOrNotAtAll) {
  struct Case {
    const char* text;
    // Empty where the reader must refuse the text; otherwise hundred-thousandths, so "12.5" gives
    // 1,250,000.
    std::optional<int64_t> count;
  };
  const Case cases[] = {
      {"12", 1'200'000},
      {"12.", 1'200'000},
      {"12.5", 1'250'000},
      {"0.00001", 1},
      {"9999.99999", 999'999'999},
      {"-3.5", -350'000},
      {"+7", 700'000},
      {"00700", 70'000'000},
      {"0.000005", std::nullopt},  // a sixth decimal is never rounded into a price
      {"1.2.3", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1e3", std::nullopt},
      {" 7", std::nullopt},
      {"1,000", std::nullopt},
      {"12a", std::nullopt},
      {"92233720368547.75807", INT64_MAX},
      {"92233720368547.75808", std::nullopt},
      {"-92233720368547.75808", INT64_MIN},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = JQFiveZero::parse(c.text);
    // Stops the test on a mismatch, so the dereference below runs only when both sides hold a
    // value.
    ASSERT_EQ(parsed.has_value(), c.count.has_value());
    if (c.count) {
      EXPECT_EQ(parsed->count(), *c.count);
    }
  }
  // Where the rounding reader would move a typed price, the exact reader
  // refuses it instead.
  EXPECT_EQ(jwFiveZeroNumber("0.000005"), 1);
}

TEST(JQPriceUnitsTest, TheWiresThousandthsAreANarrowingThatIsChecked) {
  using Fit = JQFiveZero::Fit;
  struct Case {
    int64_t count;
    Fit fit;
  };
  // The highest price the wire can carry: 4,294,967,295 thousandths, which is 429,496,729,500
  // here. Adding 100 is one thousandth more and no longer fits in 32 bits.
  const int64_t most = int64_t{UINT32_MAX} * 100;
  for (const Case c :
       {Case{0, Fit::Exact}, Case{38'000'000, Fit::Exact}, Case{most, Fit::Exact}, Case{most + 100, Fit::TooLarge},
        Case{38'000'010, Fit::FinerThanThousandths}, Case{1, Fit::FinerThanThousandths}, Case{-100, Fit::Negative}}) {
    SCOPED_TRACE(c.count);
    const JQFiveZero value(c.count);
    // An exact fit is a count from 0 to the limit above that divides by 100. 38,000,010 leaves 10
    // over, so it is too fine for the wire and must give no value instead of a rounded one.
    EXPECT_EQ(value.fitInThousandths(), c.fit);
    const auto wire = value.toThousandths();
    EXPECT_EQ(wire.has_value(), c.fit == Fit::Exact);
    if (wire) {
      EXPECT_EQ(JQFiveZero::fromThousandths(*wire), value) << "the narrowing undoes the widening";
    }
  }
  // Unlike the checked narrowing, this one rounds down: 38,000,099 drops its last 99 and gives
  // 380,000. A negative price has no unsigned form and gives 0.
  EXPECT_EQ(JQFiveZero(38'000'099).thousandthsBelow(), 380'000u);
  EXPECT_EQ(JQFiveZero(-5).thousandthsBelow(), 0u);
}

TEST(JQPriceUnitsTest, ArithmeticStaysInRange) {
  // Sums and differences stop at the end of the range; a wrapped sum would turn the highest price
  // into the lowest.
  EXPECT_EQ(JQFiveZero(INT64_MAX) + JQFiveZero(1), JQFiveZero(INT64_MAX));
  EXPECT_EQ(JQFiveZero(INT64_MIN) - JQFiveZero(1), JQFiveZero(INT64_MIN));
  EXPECT_EQ(JQFiveZero(250) + JQFiveZero(-50), JQFiveZero(200));
  // 130 % of a close of 1.001, truncated: 1.3013.
  EXPECT_EQ(JQFiveZero::fromThousandths(JQThousandths(1001u)).timesTruncated(1.3), JQFiveZero(130'130));
  EXPECT_EQ(JQFiveZero(INT64_MAX).timesTruncated(2.0), JQFiveZero(INT64_MAX));
  EXPECT_EQ(JQFiveZero(12'500).timesQuantity(200), JQFiveZero(2'500'000));
  // Multiplying by a quantity reports overflow by giving no value, where the factor version above
  // stops at the maximum.
  EXPECT_FALSE(JQFiveZero(INT64_MAX).timesQuantity(2));
}

TEST(JQPriceUnitsTest, EachUnitPrintsThroughItsOwnTexts) {
  EXPECT_EQ(jwFiveZeroMinimalFractionString(JQFiveZero(1'234'000)), "12.34");
  EXPECT_EQ(jwFiveZeroThreeFractionString(JQFiveZero(38'000'000)), "380.000");
  EXPECT_EQ(jwPriceDisplayString(JQThousandths(12'345u)), "12.345");
}

}  // namespace
