/*
 * Checks a ring chart by reading pixels from its snapshots as well as its totals and angles. Each
 * case sets components, which replace the earlier ones, and then samples the band at clock angles
 * through onRing. Shares are laid out counter-clockwise from twelve, so the first component is
 * found at the high clock angles. Negative and zero values take no part of the ring, and with no
 * positive value the whole band turns grey.
 */
#include "ui/kit/JWRingView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

const Color kPosition = Color::rgb(189, 242, 113);
const Color kCash = Color::rgb(58, 145, 246);
const Rgb kPositionRgb{189, 242, 113};
const Rgb kCashRgb{58, 145, 246};
const Rgb kRingGrey{128, 128, 128};
const Rgb kBlack{0, 0, 0};

class RingTest : public uitest::EngineUiTest {
 protected:
  // The colour on the middle of the ring at a clock angle (0 = twelve
  // o'clock, growing clockwise, in degrees), drawn at scale 2 on black.
  static Rgb onRing(const JWRingView& ring, double degrees) {
    const Image image = ring.snapshotImage(2, true);
    const Rect b = ring.bounds();
    // Samples at 85% of the outer radius, which is half the shorter side: 42.5 for a view of 100
    // by 100.
    const double r = 0.85 * std::min(b.width(), b.height()) / 2;
    const double a = degrees * std::numbers::pi / 180;
    // Image y grows downwards, hence the minus before the cosine. At 90 degrees in a 100 by 100
    // view this reads pixel (185, 100), since points are doubled for the scale of 2.
    return rgbAt(image, int(std::lround(2 * (b.width() / 2 + r * std::sin(a)))),
                 int(std::lround(2 * (b.height() / 2 - r * std::cos(a)))));
  }
};

TEST_F(RingTest, NegativeComponentsCountAsNothing) {
  JWRingView ring(Rect{0, 0, 100, 100});
  ring.setComponents({{-50, kPosition}, {100, kCash}});
  EXPECT_EQ(ring.total(), 100u);
  EXPECT_EQ(ring.sweepFor(-50), 0);
  EXPECT_DOUBLE_EQ(ring.sweepFor(100), 2 * std::numbers::pi);
  for (double degrees = 0; degrees < 360; degrees += 30) {
    EXPECT_TRUE(uitest::near(onRing(ring, degrees), kCashRgb, 2)) << degrees << ": " << onRing(ring, degrees);
  }
  EXPECT_EQ(rgbAt(ring.snapshotImage(2, true), 100, 100), kBlack);  // the hole
  // The figures it was given keep their sign.
  EXPECT_EQ(ring.components()[0].value, -50);
}

TEST_F(RingTest, SharesRunCounterClockwiseFromTwelve) {
  JWRingView ring(Rect{0, 0, 100, 100});
  ring.setComponents({{25, kPosition}, {0, Color::rgb(255, 0, 0)}, {75, kCash}});
  // A quarter counter-clockwise from twelve covers the clock angles 360 down to 270, so 315 is its
  // middle. The other 75 fill 270 down to 0, and 260 lies just past the border.
  EXPECT_TRUE(uitest::near(onRing(ring, 315), kPositionRgb, 2));  // half past ten: the first quarter
  EXPECT_TRUE(uitest::near(onRing(ring, 45), kCashRgb, 2));
  EXPECT_TRUE(uitest::near(onRing(ring, 180), kCashRgb, 2));
  EXPECT_TRUE(uitest::near(onRing(ring, 260), kCashRgb, 2));
  for (double degrees = 0; degrees < 360; degrees += 10) {
    EXPECT_FALSE(uitest::near(onRing(ring, degrees), {255, 0, 0}, 40)) << degrees;  // a zero share shows nowhere
  }
}

TEST_F(RingTest, NothingToShareDrawsAnEvenGreyRing) {
  // The second list is not empty but has no positive value, so its total is 0 as well and there is
  // no share to divide by it.
  for (const auto& components : {std::vector<JWRingComponent>{}, std::vector<JWRingComponent>{{0, kCash}, {-3, kPosition}}}) {
    JWRingView ring(Rect{0, 0, 100, 100});
    ring.setComponents(components);
    EXPECT_EQ(ring.total(), 0u);
    for (double degrees : {0.0, 90.0, 200.0, 300.0}) EXPECT_TRUE(uitest::near(onRing(ring, degrees), kRingGrey, 2));
  }
}

TEST_F(RingTest, OneComponentFillsTheRingAndAWideViewCentresIt) {
  // The shorter side of 100 sets the outer radius to 50 around the centre (100, 50), so the ring
  // covers x 50 to 150.
  JWRingView ring(Rect{0, 0, 200, 100});
  ring.setComponents({{7, kPosition}});
  for (double degrees : {0.0, 120.0, 240.0}) EXPECT_TRUE(uitest::near(onRing(ring, degrees), kPositionRgb, 2));
  const Image image = ring.snapshotImage(2, true);
  EXPECT_EQ(rgbAt(image, 2 * 100, 2 * 50), kBlack);  // centre
  EXPECT_EQ(rgbAt(image, 2 * 45, 2 * 50), kBlack);   // beyond the outer radius of 50
}

TEST_F(RingTest, TakesNoTouchesAndCannotOverflow) {
  JWRingView ring(Rect{0, 0, 100, 100});
  // Touches are on at first; it is setComponents that turns them off.
  EXPECT_TRUE(ring.isUserInteractionEnabled());
  const auto most = std::numeric_limits<std::int64_t>::max();
  const auto least = std::numeric_limits<std::int64_t>::min();
  // Two of the largest values add up to 2^64 - 2, which still fits an unsigned 64-bit total. The
  // third goes past it, so the total stops at the maximum instead of wrapping; the least value
  // adds nothing.
  ring.setComponents({{most, kCash}, {most, kPosition}, {most, kCash}, {least, kPosition}});
  EXPECT_FALSE(ring.isUserInteractionEnabled());
  EXPECT_EQ(ring.total(), std::numeric_limits<std::uint64_t>::max());
  (void)ring.snapshotImage(1, true);
  ring.setComponents(ring.components());  // the same again: still no touches
  EXPECT_FALSE(ring.isUserInteractionEnabled());
}

TEST_F(RingTest, RendersForReview) {
  JWRingView ring(Rect{0, 0, 100, 100});
  ring.setComponents({{320000, kPosition}, {-12000, kCash}});
  const Image negative = ring.snapshotImage(2, true);
  // The negative snapshot is already taken, so the new components do not alter it.
  ring.setComponents({{320000, kPosition}, {120000, kCash}});
  const auto folder = testsupport::freshFolder("ring");
  ASSERT_TRUE(negative.writePng((folder / "negative_cash.png").string()));
  ASSERT_TRUE(ring.snapshotImage(2, true).writePng((folder / "account.png").string()));
  // 320000 of 440000 sweeps about 262 degrees, from clock angle 360 down to about 98. That puts
  // 270 in the position colour and 60 in the cash colour.
  EXPECT_TRUE(uitest::near(onRing(ring, 270), kPositionRgb, 2));
  EXPECT_TRUE(uitest::near(onRing(ring, 60), kCashRgb, 2));
}

}  // namespace
