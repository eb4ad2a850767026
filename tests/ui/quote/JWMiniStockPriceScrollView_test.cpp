/*
 * Drives a strip one row high over two-row content, the stock's code above and its price, change
 * and percentage below. A test hands a stock to the strip with setStock, moves it with setPrice,
 * then reads text and colours back from the labels. The strip hears of prices through an
 * observation on the stock, so the tests also count observations as stocks are swapped, cleared or
 * outlived. Colours are chosen when a price is reported, so a changed colour convention shows only
 * at the report after it.
 */
#include "ui/quote/JWMiniStockPriceScrollView.h"

#include <gtest/gtest.h>

#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;

namespace {

class PriceTitleTest : public uitest::EngineUiTest {
 protected:
  void TearDown() override {
    // The rise colour convention is not held by the strip, so a test that turned it over would
    // pass it on to the next one without this.
    setRisesGreen(false);
    EngineUiTest::TearDown();
  }
  static std::vector<std::string> texts(const JWMiniStockPriceView& view) {
    return {view.priceLabel()->text(), view.changeLabel()->text(), view.percentLabel()->text()};
  }
  static std::vector<Color> colours(const JWMiniStockPriceView& view) {
    return {view.priceLabel()->textColor(), view.changeLabel()->textColor(), view.percentLabel()->textColor()};
  }
};

TEST_F(PriceTitleTest, TheStripIsTwoRowsOfWhichOneShows) {
  JWMiniStockPriceScrollView strip(Rect{70, 25, 180, 18});
  // The height is two rows of the frame's 18 points.
  EXPECT_EQ(strip.contentSize(), (Size{0, 36}));
  EXPECT_FALSE(strip.isScrollEnabled());
  EXPECT_TRUE(strip.backgroundColor().isClear());
  const JWMiniStockPriceView& content = *strip.contentView();
  EXPECT_EQ(content.frame(), (Rect{0, 0, 180, 36}));
  EXPECT_EQ(content.codeLabel()->frame(), (Rect{0, 0, 180, 15}));
  EXPECT_EQ(content.codeLabel()->textAlignment(), TextAlignment::Center);
  // 59.4 is 33% of 180, so the three columns end at 178.2. Such products have no exact binary
  // form, hence a tolerance instead of equality.
  const auto near = [](const Rect& a, const Rect& b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 && std::abs(a.width() - b.width()) < 1e-9 &&
           std::abs(a.height() - b.height()) < 1e-9;
  };
  EXPECT_TRUE(near(content.priceLabel()->frame(), {0, 18, 59.4, 18}));
  EXPECT_TRUE(near(content.changeLabel()->frame(), {59.4, 18, 59.4, 18}));
  EXPECT_TRUE(near(content.percentLabel()->frame(), {118.8, 18, 59.4, 18}));
  EXPECT_EQ(content.percentLabel()->textAlignment(), TextAlignment::Right);
  EXPECT_EQ(content.priceLabel()->lineBreakMode(), LineBreakMode::TruncateMiddle);
  EXPECT_TRUE(content.priceLabel()->adjustsFontSizeToFitWidth());
  EXPECT_EQ(content.priceLabel()->minimumScaleFactor(), 0.8);
  EXPECT_EQ(content.priceLabel()->textColor(), quotestyle::kCodeText);
}

TEST_F(PriceTitleTest, AnIndexShowsWholePointsAndOtherStocksThreeDecimals) {
  struct Case {
    int stockType;
    uint32_t lastClose, price;
    std::vector<std::string> texts;
  };
  // Prices count thousandths. In the first row 23'456'789 less 23'000'000 is 456.789 points, shown
  // as +456.8, and 456.789 / 23000 gives +1.99%. With a last close of 0 the change is the whole
  // price and the percentage stays at 0.00.
  const Case cases[] = {
      {6, 23'000'000, 23'456'789, {"23457", "+456.8", "+1.99%"}},
      {6, 23'500'000, 23'456'789, {"23457", "-43.2", "-0.18%"}},
      {1, 12'000, 12'345, {"12.345", "+0.345", "+2.88%"}},
      {5, 250, 238, {"0.238", "-0.012", "-4.80%"}},
      {1, 0, 12'345, {"12.345", "+12.345", "+0.00%"}},
  };
  uint64_t offset = 1;
  for (const Case& c : cases) {
    ++offset;
    auto stock = makeStock(offset, "0000" + std::to_string(offset), c.stockType, c.lastClose);
    JWMiniStockPriceScrollView strip(Rect{0, 0, 180, 18});
    // The stock is set before its price, so the expected texts can only come from the observation.
    strip.setStock(stock);
    stock->setPrice(c.price);  // reported as a push reports it
    EXPECT_EQ(texts(*strip.contentView()), c.texts) << c.price;
    // Both prices are unsigned: 238 less 250 would wrap to a huge rise without the widening to
    // int64_t.
    const Color expected = JWPhoneTheme::colorForValue(float(int64_t(c.price) - int64_t(c.lastClose)));
    EXPECT_EQ(colours(*strip.contentView()), (std::vector<Color>(3, expected)));
  }
}

TEST_F(PriceTitleTest, NoChangeIsNeutralAndTheConventionShowsAtTheNextReport) {
  auto stock = makeStock(10, "00010", 1, 10'000);
  stock->setPrice(10'000);
  JWMiniStockPriceScrollView strip(Rect{0, 0, 180, 18});
  // Here the price was there first, so setStock itself has to fill the labels.
  strip.setStock(stock);
  EXPECT_EQ(strip.contentView()->codeLabel()->text(), "00010.HK");
  EXPECT_EQ(texts(*strip.contentView()), (std::vector<std::string>{"10.000", "+0.000", "+0.00%"}));
  EXPECT_EQ(colours(*strip.contentView()), (std::vector<Color>(3, quotestyle::kNeutral)));

  stock->setPrice(10'100);
  EXPECT_EQ(strip.contentView()->priceLabel()->textColor(), JWPhoneTheme::currentTheme()->increaseColor());
  setRisesGreen(true);
  EXPECT_EQ(strip.contentView()->priceLabel()->textColor(), Color::rgb(224, 53, 0));  // until the next report
  // Still a rise on 10.000, as 10.100 was, so only the convention can have changed the colour.
  stock->setPrice(10'110);
  EXPECT_EQ(strip.contentView()->priceLabel()->textColor(), Color::rgb(55, 164, 15));
}

TEST_F(PriceTitleTest, TheSameStockAgainKeepsTheOneObservation) {
  auto stock = makeStock(20, "00020");
  auto strip = std::make_shared<JWMiniStockPriceScrollView>(Rect{0, 0, 180, 18});
  strip->setStock(stock);
  // A second observation would make the count below 2.
  strip->setStock(stock);
  EXPECT_EQ(strip->stock(), stock);
  EXPECT_EQ(stock->observationCount("price"), 1u);
  auto other = makeStock(21, "00021");
  strip->setStock(other);
  EXPECT_EQ(stock->observationCount("price"), 0u);
  EXPECT_EQ(strip->contentView()->codeLabel()->text(), "00021.HK");
  strip->setStock(nullptr);
  EXPECT_EQ(other->observationCount("price"), 0u);
  // Observed again on purpose: after the nullptr the count is already 0, and the destructor would
  // have nothing to remove.
  strip->setStock(other);
  strip.reset();
  EXPECT_EQ(other->observationCount("price"), 0u);
}

TEST_F(PriceTitleTest, TheOwnerSlidesFromTheCodeToThePriceRow) {
  auto stock = makeStock(30, "00030", 1, 380'000);
  stock->setPrice(386'400);
  JWMiniStockPriceScrollView strip(Rect{0, 0, 180, 18});
  strip.setStock(stock);
  // Counts pixels near the rise colour in a snapshot at scale 2. The default rise colour, 224, 53,
  // 0, passes all three limits.
  const auto redPixels = [&] {
    const Image image = strip.snapshotImage(2, true);
    int red = 0;
    for (int x = 0; x < image.pixelWidth(); ++x)
      for (int y = 0; y < image.pixelHeight(); ++y) {
        const auto c = rgbAt(image, x, y);
        if (c.r > 150 && c.g < 110 && c.b < 90) ++red;
      }
    return red;
  };
  EXPECT_EQ(redPixels(), 0);  // the code row
  const auto folder = reviewFolder("title");
  ASSERT_TRUE(strip.snapshotImage(2, true).writePng((folder / "code_row.png").string()));
  // One row down. Scrolling is off for the user, so the row changes only when the offset is set in
  // code.
  strip.setContentOffset({0, 18});
  EXPECT_GT(redPixels(), 40);  // the price row, in the rise colour
  ASSERT_TRUE(strip.snapshotImage(2, true).writePng((folder / "price_row.png").string()));
}

}  // namespace
