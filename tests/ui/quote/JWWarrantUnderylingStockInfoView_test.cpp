/*
 * Checks the strip that shows a warrant's underlying stock: the texts and colours worked out from
 * its price, the pixels drawn for them, and the touch handed to a delegate. The drawing test takes
 * one strip through no stock, a rising price and a falling one, counting coloured pixels in a
 * snapshot after each step.
 */
#include "ui/quote/JWWarrantUnderylingStockInfoView.h"

#include <gtest/gtest.h>

#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;
namespace underlyingstyle = quotestyle::underlying;

namespace {

class QuoteScreen : public JWUnderylingStockInfoViewDelegate {
 public:
  void underylingStockViewDidTouched(JWWarrantUnderylingStockInfoView&) override { ++touched; }
  int touched = 0;
};

class UnderlyingStripTest : public uitest::EngineUiTest {
 protected:
  void TearDown() override {
    setRisesGreen(false);
    EngineUiTest::TearDown();
  }
  // Pixels of `colour` in the strip between x0 and x1.
  static int inked(const Image& image, double x0, double x1, const Color& colour) {
    // Snapshots have two pixels a point, so the point bounds are doubled; pixel rows 12 to 51 are
    // sampled. The tolerance of 40 also counts pixels close to the colour.
    int n = 0;
    for (int x = int(2 * x0); x < int(2 * x1); ++x)
      for (int y = 2 * 6; y < 2 * 26; ++y) n += uitest::near(rgbAt(image, x, y), rgbOf(colour), 40);
    return n;
  }
};

TEST_F(UnderlyingStripTest, ShowsTheUnderlyingInItsChangeColour) {
  auto stock = makeStock(1, "00700", 1, 380'000);
  stock->setName("腾讯控股");
  stock->setPrice(385'400);
  const auto texts = JWWarrantUnderylingStockInfoView::numberTexts(*stock);
  EXPECT_EQ(texts[0].text, "385.40");  // two decimals above 100
  // Prices are in thousandths: 385,400 against 380,000 is +5.400, and 5.4 / 380 gives 1.42%.
  EXPECT_EQ(texts[1].text, "+5.400");
  EXPECT_EQ(texts[2].text, "+1.42%");
  for (const auto& t : texts) EXPECT_EQ(t.color, JWPhoneTheme::colorForValue(1));

  JWWarrantUnderylingStockInfoView strip(Rect{0, 0, 320, underlyingstyle::kHeight});
  // Without an underlying: the background alone.
  Image image = strip.snapshotImage(2, true);
  // 640 columns by 40 rows: every sampled pixel must be background, so any stray text fails here.
  EXPECT_EQ(inked(image, 0, 320, underlyingstyle::kBackground), 2 * 320 * 2 * 20);

  strip.setUnderylingStock(stock);
  EXPECT_EQ(stock->observationCount("price"), 1u);
  image = strip.snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("underlying") / "rising.png").string()));
  EXPECT_GT(inked(image, 10, 110, underlyingstyle::kName), 20);
  const Color rise = JWPhoneTheme::colorForValue(1), fall = JWPhoneTheme::colorForValue(-1);
  for (double x : {120.0, 190.0, 260.0}) {
    EXPECT_GT(inked(image, x, x + 60, rise), 20) << x;
    EXPECT_EQ(inked(image, x, x + 60, fall), 0) << x;
  }
  // A new price redraws it in the fall colour.
  stock->setPrice(371'000);
  // The stock is not set again, so the strip can only learn of 371,000, now below 380,000, by
  // observing the price.
  image = strip.snapshotImage(2, true);
  EXPECT_GT(inked(image, 190, 250, fall), 20);
  EXPECT_EQ(inked(image, 190, 250, rise), 0);

  strip.setUnderylingStock(nullptr);
  // Clearing the stock must end the observation too.
  EXPECT_EQ(stock->observationCount("price"), 0u);
}

TEST_F(UnderlyingStripTest, ATouchReachesTheDelegate) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto strip = std::make_shared<JWWarrantUnderylingStockInfoView>(Rect{0, 40, 320, underlyingstyle::kHeight});
  window->addSubview(strip);
  auto screen = std::make_shared<QuoteScreen>();
  // The strip starts at y 40, so this touch lands 10 points below its top.
  touches().touchBegan(1, {100, 50});
  touches().touchEnded(1, {100, 50});
  EXPECT_EQ(screen->touched, 0);  // no delegate yet
  strip->setDelegate(screen);
  touches().touchBegan(2, {100, 50});
  touches().touchEnded(2, {100, 50});
  EXPECT_EQ(screen->touched, 1);
  strip->removeFromSuperview();
}

}  // namespace
