#include "ui/quote/JWMiniQuoteView.h"

#include <gtest/gtest.h>

#include "engine/chart/JQChartData.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartView.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/quote/JWSpriteStrengthView.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;

namespace {

class CountingChartData : public JWQChartDataControlling {
 public:
  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    // Counted before the check below, so a registration refused for want of a stock or ID counts
    // too.
    ++registrations;
    if (!view->stock() || view->stockID() == 0) return nullptr;
    return JQChartData::chartDataWithStockID(view->stockID(), view->chartType(),
                                             ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  }
  // Nothing to undo: registerView keeps no reference to the view, so this controller cannot
  // prolong a view's life.
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>&) override {}
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
  int registrations = 0;
};

// Prices and turnover are in thousandths: 1'234'560 reads as 1234.56. Volume and capital are plain
// share counts.
std::shared_ptr<JQStockSimple> snapshot() {
  auto s = std::make_shared<JQStockSimple>();
  s->setLastClosePrice(1'200'000);
  s->setHighestPrice(1'234'560);
  s->setLowestPrice(999'999);
  s->setOpenPrice(1'200'000);
  s->setCurrentPrice(1'230'000);
  s->setVolume(1'234'500);
  s->setTurnover(1'234'567'890);
  s->setPeRatio(12'345);
  s->setCapital(2'000'000);
  return s;
}

class MiniQuoteViewTest : public uitest::EngineUiTest {
 protected:
  void TearDown() override {
    // The setting is made through a free function, not on the fixture, so it is put back before
    // the next case runs.
    setRisesGreen(false);
    EngineUiTest::TearDown();
  }
  // "(none)" keeps a missing value apart from a real "0", a difference the case without a snapshot
  // depends on.
  static std::string text(const JQStock* stock, const std::string& keyPath) {
    const auto v = JWMiniQuoteView::valueForKeyPath(stock, keyPath);
    return v ? v->text : "(none)";
  }
};

TEST_F(MiniQuoteViewTest, LaysOutTheChartAndTheFigureColumns) {
  JWMiniQuoteView panel(Rect{0, 0, 320, 190});
  EXPECT_EQ(panel.chartView()->frame(), (Rect{2, 5, 220, 180}));
  EXPECT_EQ(panel.rightRect(), (Rect{220, 5, 100, 180}));
  EXPECT_EQ(panel.priceRect(), (Rect{220, 5, 100, 45}));
  EXPECT_EQ(panel.simpleLocRect(), (Rect{220, 45, 46, 135}));
  EXPECT_EQ(panel.simpleRect(), (Rect{264, 45, 54, 135}));
  // Eight rows share the 135 points of the figure columns, 16.875 points each.
  EXPECT_DOUBLE_EQ(panel.rowHeight(), 135.0 / 8);
  EXPECT_EQ(JWMiniQuoteView::contents()[7].keyPath, "simple.capital");
}

TEST_F(MiniQuoteViewTest, FiguresTakeTheirFormatsAndColours) {
  auto stock = makeStock(1, "00001", 1, 1'200'000);
  stock->setPrice(1'230'000);
  stock->setSimple(snapshot());
  struct Case {
    const char* keyPath;
    std::string text;
    float sign;  // the colour of colorForValue; NAN: the plain text colour
  };
  // Signs compare with the previous close of 1200.000: 1234.56 lies above it, 999.999 below.
  // Turnover drops its last three digits, 1'234'567'890 becoming 1'234'567. Capital is price times
  // shares: 1230.000 * 2'000'000 = 2'460'000'000.
  const Case cases[] = {
      {"simple.highestPrice", "1234.56", 1},         // above 999.999: two decimals
      {"simple.lowestPrice", "999.999", -1},         // three below
      {"simple.openPrice", "1200.00", 0},            // even with the previous close
      {"simple.lastClosePrice", "1200.00", 0},
      {"simple.volume", jwChineseString(uint64_t{1'234'500}), NAN},
      {"simple.turnover", jwChineseString(uint64_t{1'234'567}), NAN},  // thousandths of the currency
      {"simple.peRatio", "12.345", NAN},
      {"simple.capital", jwChineseString(uint64_t{2'460'000'000}), NAN},
  };
  for (const Case& c : cases) {
    const auto v = JWMiniQuoteView::valueForKeyPath(stock.get(), c.keyPath);
    ASSERT_TRUE(v) << c.keyPath;
    EXPECT_EQ(v->text, c.text) << c.keyPath;
    // NAN compares unequal even to itself, so the plain colour has to be picked with isnan.
    EXPECT_EQ(v->color, std::isnan(c.sign) ? quotestyle::miniquote::kText : JWPhoneTheme::colorForValue(c.sign))
        << c.keyPath;
  }
  // A key path may yield no value even when the snapshot is set.
  EXPECT_EQ(text(stock.get(), "simple.amplitude"), "(none)");

  // The block holds price, change and percentage: 1230 - 1200 = 30, and 30 / 1200 = 2.5%.
  const auto block = JWMiniQuoteView::priceTexts(stock.get());
  EXPECT_EQ(block[0].text, "1230.00");
  EXPECT_EQ(block[1].text, jwSignedString(30.0));
  EXPECT_EQ(block[2].text, "+2.50%");
  EXPECT_EQ(block[2].color, JWPhoneTheme::colorForValue(1));
}

TEST_F(MiniQuoteViewTest, ASmallPriceTimesManySharesKeepsItsMarketValue) {
  auto stock = makeStock(2, "00002", 1, 350);
  auto s = std::make_shared<JQStockSimple>();
  s->setCurrentPrice(350);  // 0.350
  s->setCapital(1'000'000'000);
  stock->setSimple(s);
  // 0.350 * 1'000'000'000 = 350'000'000. Dividing the price by 1000 in integers before multiplying
  // would give 0.
  EXPECT_EQ(text(stock.get(), "simple.capital"), jwChineseString(uint64_t{350'000'000}));
  // Dropping the leading "1" from the text for 100'000'000 leaves its unit, so this pins the
  // digits as 3.5 of that unit.
  EXPECT_EQ(text(stock.get(), "simple.capital"), "3.5" + jwChineseString(uint64_t{100'000'000}).substr(1));
  // Far past 64 bits of thousandths: the value saturates rather than wraps.
  s->setCurrentPrice(4'000'000'000u);
  // 4'000'000 * 10^19 is 4 * 10^25, while 64 bits end near 1.8 * 10^19.
  s->setCapital(10'000'000'000'000'000'000ull);
  EXPECT_EQ(text(stock.get(), "simple.capital"), jwChineseString(UINT64_MAX));
}

TEST_F(MiniQuoteViewTest, BeforeTheSnapshotOnlyTurnoverAndMarketValueShowZero) {
  auto stock = makeStock(3, "00003");
  for (const auto& row : JWMiniQuoteView::contents()) {
    const std::string key = row.keyPath;
    const bool zero = key == "simple.turnover" || key == "simple.capital";
    // No stock and a stock without a snapshot must read alike. The casts give both list elements
    // one pointer type.
    for (const JQStock* s : {static_cast<const JQStock*>(nullptr), static_cast<const JQStock*>(stock.get())})
      EXPECT_EQ(text(s, row.keyPath), zero ? "0" : "(none)") << key;
  }
  const auto block = JWMiniQuoteView::priceTexts(nullptr);
  EXPECT_EQ(block[2].text, "+0.00%");
  EXPECT_EQ(block[0].color, JWPhoneTheme::colorForValue(0));
}

TEST_F(MiniQuoteViewTest, TheStockIsObservedAndChartedUntilAnotherComes) {
  auto data = std::make_shared<CountingChartData>();
  auto a = makeStock(4, "00004", 1, 1'200'000), b = makeStock(5, "00005");
  a->setPrice(1'230'000);
  a->setSimple(snapshot());
  auto panel = std::make_shared<JWUMiniQuoteView>(Rect{0, 0, 320, 190});
  // Set before the stock, so that the chart's registration for it reaches the counter.
  panel->setChartDataController(data);
  panel->setStock(a);
  EXPECT_EQ(panel->chartView()->stock(), a);
  EXPECT_EQ(panel->chartView()->chartType(), 1);
  EXPECT_EQ(a->observationCount("simple"), 1u);
  // The exact number of price observers is left open; it is recorded so that setting the same
  // stock again can be shown to add none.
  const std::size_t prices = a->observationCount("price");
  EXPECT_GE(prices, 1u);
  const int registered = data->registrations;
  panel->setStock(a);  // the same stock: nothing moves
  EXPECT_EQ(data->registrations, registered);
  EXPECT_EQ(a->observationCount("price"), prices);
  EXPECT_EQ(a->observationCount("simple"), 1u);

  const Image image = panel->snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("miniquote") / "panel.png").string()));
  // The image has two pixels to the point. Point (318, 186) lies just below the chart and figure
  // areas, which end at 185, so bare background shows there.
  EXPECT_EQ(rgbAt(image, 2 * 318, 2 * 186), rgbOf(quotestyle::miniquote::kBackground));

  panel->setStock(b);
  // Both counts must fall to zero, or the old stock would go on notifying a panel that shows
  // another.
  EXPECT_EQ(a->observationCount("simple"), 0u);
  EXPECT_EQ(a->observationCount("price"), 0u);
  EXPECT_EQ(panel->chartView()->stock(), b);
  // This drops the case's only reference to the panel, while b lives on to show that destruction
  // ends the observation.
  panel.reset();
  EXPECT_EQ(b->observationCount("simple"), 0u);
}

// Adds nothing to the delegate; the case compares only its address.
class Ticket : public JWSpriteDelegate {};

TEST_F(MiniQuoteViewTest, TheCompactOrderBookPassesItsSettingsThrough) {
  JWSubSpriteView book(Rect{0, 0, 320, 140});
  EXPECT_EQ(book.spriteStrengthView()->frame(), (Rect{0, 0, 320, 20}));
  EXPECT_EQ(book.spriteView()->frame(), (Rect{0, 20, 320, 120}));
  auto ticket = std::make_shared<Ticket>();
  book.setDelegate(ticket);
  EXPECT_EQ(book.spriteView()->delegate().get(), ticket.get());
  auto a = makeStock(6, "00006"), b = makeStock(7, "00007");
  book.setStock(a);
  // Set after the stock, because a change of stock turns it off again.
  book.setShouldUseClickRefreshPrice(true);
  EXPECT_TRUE(book.spriteView()->shouldUseClickRefreshPrice());
  // Another stock brings the live book back.
  book.setStock(b);
  EXPECT_FALSE(book.spriteView()->shouldUseClickRefreshPrice());
  EXPECT_EQ(book.stock(), b);
}

}  // namespace
