/*
 * Checks the bar that divides itself between the best bid volume and the best ask volume. Books
 * are pushed into an observed stock, and the bar's share, texts and drawn colours are read back
 * without a further call to update it. The share is bid / (bid + ask), or one half when there is
 * nothing to compare. The stock's observers are counted too, and must drop to zero when the bar
 * lets go of it.
 */
#include "ui/quote/JWSpriteStrengthView.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;
namespace strengthstyle = quotestyle::strength;

namespace {

class StrengthBarTest : public uitest::EngineUiTest {};

TEST_F(StrengthBarTest, SplitsByTheBestBidAgainstTheBestAsk) {
  struct Case {
    uint64_t bid, ask;
    const char* bidText;
    const char* askText;
  };
  const uint64_t most = std::numeric_limits<uint64_t>::max();
  // 300 against 100 gives 300 / 400, so 75.00% and 25.00%. Two zeros give an even split instead of
  // a division by zero. With both sides at the largest uint64_t an integer sum would wrap round,
  // yet the shares must still come out equal.
  const Case cases[] = {
      {300, 100, "75.00%", "25.00%"}, {0, 0, "50.00%", "50.00%"},     {0, 700, "0.00%", "100.00%"},
      {1, 2, "33.33%", "66.67%"},     {most, most, "50.00%", "50.00%"},  // no overflow of the sum
  };
  auto stock = makeStock(1, "00001");
  JWSpriteStrengthView bar(Rect{0, 0, 310, 20});
  bar.setStock(stock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bidText);
    // Only the best level of each side counts.
    pushBook(*stock, {{10'000, c.bid, 1}, {9'990, 999'999, 9}}, {{10'010, c.ask, 1}, {10'020, 5, 1}});
    EXPECT_EQ(bar.bidText(), c.bidText);
    EXPECT_EQ(bar.askText(), c.askText);
  }
  pushBook(*stock, {}, {{10'010, 500, 1}});  // an empty side counts as nothing
  EXPECT_EQ(bar.bidText(), "0.00%");
}

TEST_F(StrengthBarTest, NoStockEndsTheObservationAndEvensTheBar) {
  auto stock = makeStock(2, "00002");
  auto bar = std::make_shared<JWSpriteStrengthView>(Rect{0, 0, 310, 20});
  bar->setStock(stock);
  EXPECT_EQ(stock->observationCount("spriteData.buyArray"), 1u);
  EXPECT_EQ(stock->observationCount("spriteData.askArray"), 1u);
  pushBook(*stock, {{10'000, 900, 1}}, {{10'010, 100, 1}});
  EXPECT_FLOAT_EQ(bar->value(), 0.9f);
  bar->setStock(nullptr);
  EXPECT_EQ(stock->observationCount("spriteData.buyArray"), 0u);
  EXPECT_EQ(stock->observationCount("spriteData.askArray"), 0u);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  EXPECT_EQ(bar->bidText(), "50.00%");

  // Set again so that the destructor has an observation to end; after the nullptr above there was
  // none left.
  bar->setStock(stock);
  bar.reset();  // going away ends it too
  EXPECT_EQ(stock->observationCount("spriteData.buyArray"), 0u);
}

TEST_F(StrengthBarTest, DrawsTheBidShareLeftAndTheAskShareRight) {
  auto stock = makeStock(3, "00003");
  JWSpriteStrengthView bar(Rect{0, 0, 310, 20});
  bar.setStock(stock);
  pushBook(*stock, {{10'000, 300, 1}}, {{10'010, 100, 1}});
  const Image image = bar.snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("strength") / "strength_75.png").string()));
  // The split lies at 75% of 310 points; the middle rows are clear of the sheen.
  const int y = 2 * 10;
  // 0.75 * 310 is 232.5, so the samples at 230 and 235 points sit just either side of the split.
  EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 230, y), rgbOf(strengthstyle::kBid), 2)) << rgbAt(image, 2 * 230, y);
  EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 235, y), rgbOf(strengthstyle::kAsk), 2)) << rgbAt(image, 2 * 235, y);
  EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 150, y + 16), rgbOf(strengthstyle::kBid), 2));
  // White text on both ends.
  const auto whiteIn = [&](int x0, int x1) {
    int white = 0;
    for (int x = 2 * x0; x < 2 * x1; ++x)
      for (int yy = 4; yy < 36; ++yy) {
        const auto c = rgbAt(image, x, yy);
        if (c.r > 230 && c.g > 230 && c.b > 230) ++white;
      }
    return white;
  };
  EXPECT_GT(whiteIn(5, 50), 20);
  EXPECT_GT(whiteIn(260, 305), 20);
  EXPECT_EQ(whiteIn(80, 230), 0);
}

}  // namespace
