/*
 * Checks a small grid of figures about one security: which cells it gets, where they stand, what
 * they read and in which colour. The kind is derived from the stock's types and code and picks a
 * list of cells, whose values come from the stock, from the snapshot in its simple property, or
 * from both. Index futures also follow the stock coded 800000, since their premium depends on both
 * prices. The tests set data on the stock and read the grid back; the last ones also measure the
 * layout and draw it.
 */
#include "ui/quote/JWStockSimpleView.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQWarrantSimple.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;
using Kind = JWStockSimpleView::Kind;

namespace {

class StockSimpleViewTest : public uitest::UiTest {
 protected:
  // setRisesGreen keeps its setting outside the fixture, so it is put back for whatever test runs
  // next.
  void TearDown() override {
    setRisesGreen(false);
    UiTest::TearDown();
  }
  static std::vector<std::string> labels(const JWStockSimpleView& grid) {
    std::vector<std::string> out;
    for (const auto& cell : grid.contents()) out.push_back(cell.label);
    return out;
  }
  // "label value" of every cell, "label" alone where no value shows.
  static std::vector<std::string> shown(const JWStockSimpleView& grid) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < grid.contents().size(); ++i) {
      // The label is taken from the computed value and not from the cell, because a value can
      // replace it: the futures premium changes from 高水 to 低水 when it is negative.
      const auto v = grid.valueAtIndex(i);
      out.push_back(v.text ? v.label + " " + *v.text : v.label);
    }
    return out;
  }
  // Prices and ratios are thousandths: 123'450 is a strike of 123.450 and -5'500 a premium of
  // -5.5%. The turnover is too, so 150'000'000'000 is 150 million, shown as 1.5亿, while the volume
  // is a plain count, 15'000 or 1.5万.
  static std::shared_ptr<JQWarrantSimple> warrantSnapshot() {
    auto simple = std::make_shared<JQWarrantSimple>();
    simple->setCurrentPrice(250);
    simple->setVolume(15'000);
    simple->setTurnover(150'000'000'000);
    simple->setMaturityDate(1'769'304'600.0);  // 09:30 in Hong Kong
    simple->setStreetRatio(12'345.f);
    simple->setPremium(-5'500);
    simple->setPriceStrike(123'450);
    simple->setStrikeCost(1'234'500);
    simple->setPriceRecovery(240);
    simple->setImpliedVolatility(35'120);
    simple->setConversionRatio(10'000);
    return simple;
  }
};

TEST_F(StockSimpleViewTest, TheKindOfSecurityChoosesTheCells) {
  struct Case {
    int stockType;
    int warrantType;
    const char* code;
    Kind kind;
  };
  // Type 5 splits on the warrant type: 1 and 2 are warrants, while 3, 4 and 0 give the bull and
  // bear list. Type 6 splits on the code: 800000 is the index, 999010 a future, and others such as
  // 800100 or HSI999 get the ordinary list, so 999 at the end of a code doesn't count.
  const Case cases[] = {
      {1, 0, "00700", Kind::Stock},   {3, 0, "02800", Kind::Stock},       {5, 1, "10001", Kind::Warrant},
      {5, 2, "10002", Kind::Warrant}, {5, 3, "50001", Kind::BullBear},    {5, 4, "50002", Kind::BullBear},
      {5, 0, "50009", Kind::BullBear}, {6, 0, "800000", Kind::HengSengIndex}, {6, 0, "999010", Kind::IndexFutures},
      {6, 0, "800100", Kind::Stock},   {6, 0, "HSI999", Kind::Stock},
  };
  uint64_t offset = 1;
  for (const Case& c : cases) {
    auto stock = std::make_shared<JQStock>();
    stock->setID(kTestIDs + offset++);
    stock->setStockType(c.stockType);
    stock->setWarrantType(c.warrantType);
    stock->setCode(c.code);
    EXPECT_EQ(JWStockSimpleView::kindOfStock(stock.get()), c.kind) << c.code;
  }
  EXPECT_EQ(JWStockSimpleView::kindOfStock(nullptr), Kind::Stock);

  using Labels = std::vector<std::string>;
  const auto labelsOf = [](Kind kind) {
    Labels out;
    for (const auto& cell : JWStockSimpleView::cellsForKind(kind)) out.push_back(cell.label);
    return out;
  };
  EXPECT_EQ(labelsOf(Kind::Stock), (Labels{"成交量:", "振   幅:", "市盈率:", "成交额:", "量   比:", "每   手:", "换手率:",
                                           "委   比:", "市   值:"}));
  EXPECT_EQ(labelsOf(Kind::Warrant), (Labels{"成交量:", "到期日:", "街货量:", "成交额:", "溢   价:", "每   手:",
                                             "行权价:", "打和点:", "引伸波幅:"}));
  EXPECT_EQ(labelsOf(Kind::BullBear), (Labels{"成交量:", "到期日:", "街货量:", "成交额:", "溢   价:", "每   手:",
                                              "行权价:", "换股比率:", "打和点:", "回收价:"}));
  EXPECT_EQ(labelsOf(Kind::HengSengIndex),
            (Labels{"成交量:", "振   幅:", "上   涨:", "成交额:", "平   盘:", "下   跌:"}));
  EXPECT_EQ(labelsOf(Kind::IndexFutures), (Labels{"成交量:", "成交额:", "振   幅:", "高   水:"}));
}

TEST_F(StockSimpleViewTest, CellsRunInThreeColumnsOfSeventeenPointRows) {
  // x is 7 + 103 * (index % 3) and y is 17 * (index / 3): index 8 gives 7 + 206 = 213 and 34.
  const std::pair<std::size_t, Point> cases[] = {{0, {7, 0}}, {1, {110, 0}}, {2, {213, 0}},
                                                 {8, {213, 34}}, {9, {7, 51}}};  // a bull's tenth cell, alone
  for (const auto& [index, point] : cases) EXPECT_EQ(JWStockSimpleView::pointForIndex(index), point) << index;
}

TEST_F(StockSimpleViewTest, AnOrdinaryStocksFigures) {
  auto stock = makeStock(20, "00020", 1, 300);
  stock->setUnit(500);
  JWStockSimpleView grid(Rect{0, 0, 320, 51});
  grid.setStock(stock);
  // No snapshot yet: computed figures read zero, the others show nothing.
  EXPECT_EQ(shown(grid), (std::vector<std::string>{"成交量:", "振   幅: 0.000%", "市盈率:", "成交额: 0", "量   比:",
                                                   "每   手: 500股", "换手率: 0.00%", "委   比: 0.00%", "市   值: 0"}));
  auto simple = std::make_shared<JQStockSimple>();
  simple->setCurrentPrice(350);  // below 1: the market value must not vanish
  simple->setCapital(1'000'000'000);
  simple->setVolume(15'000);
  simple->setTurnover(150'000'000'000);
  simple->setAmplitude(2.5f);
  simple->setPeRatio(12'345);
  simple->setVolumeRate(1'234'500);
  simple->setTurnoverRate(1'234);
  simple->setBuySellRatio(-45'678);
  // Set after the grid has its stock, and read without another setStock. The market value is price
  // times capital: 0.350 * 1'000'000'000 is 350 million, or 3.5亿.
  stock->setSimple(simple);
  EXPECT_EQ(shown(grid), (std::vector<std::string>{"成交量: 1.5万", "振   幅: 2.500%", "市盈率: 12.345",
                                                   "成交额: 1.5亿", "量   比: 1234.50", "每   手: 500股",
                                                   "换手率: 1.23%", "委   比: -45.68%", "市   值: 3.5亿"}));
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(grid.valueAtIndex(i).color, quotestyle::grid::kValue) << i;
}

TEST_F(StockSimpleViewTest, AWarrantsAndABullContractsFigures) {
  auto warrant = makeStock(21, "10021", 5, 250);
  warrant->setWarrantType(1);
  warrant->setUnit(5000);
  warrant->setSimple(warrantSnapshot());
  JWStockSimpleView grid(Rect{0, 0, 320, 51});
  grid.setStock(warrant);
  EXPECT_EQ(shown(grid), (std::vector<std::string>{"成交量: 1.5万", "到期日: 2026.01.25", "街货量: 12.345%",
                                                   "成交额: 1.5亿", "溢   价: -5.500%", "每   手: 5000股",
                                                   "行权价: 123.450", "打和点: 1234.50", "引伸波幅: 35.120"}));
  // Prices compare with the warrant's own previous close of 0.250.
  EXPECT_EQ(grid.valueAtIndex(6).color, JWPhoneTheme::currentTheme()->increaseColor());
  EXPECT_TRUE(grid.valueAtIndex(1).dateFont);

  auto bull = makeStock(22, "50022", 5, 250);
  bull->setWarrantType(3);
  bull->setSimple(warrantSnapshot());
  // The same grid takes over another kind of security, so its list of cells must grow from nine to
  // ten.
  grid.setStock(bull);
  const auto cells = shown(grid);
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[7], "换股比率: 10.000");
  EXPECT_EQ(cells[9], "回收价: 0.240");
  EXPECT_EQ(grid.valueAtIndex(9).color, JWPhoneTheme::currentTheme()->decreaseColor());

  // A warrant whose snapshot has not come yet.
  auto bare = makeStock(23, "10023", 5, 250);
  bare->setWarrantType(2);
  grid.setStock(bare);
  // A date or strike that isn't known yet shows no value, while the premium reads zero.
  EXPECT_EQ(shown(grid)[1], "到期日:");
  EXPECT_EQ(shown(grid)[6], "行权价:");
  EXPECT_EQ(shown(grid)[4], "溢   价: 0.000%");
}

TEST_F(StockSimpleViewTest, TheIndexShowsItsRisingUnchangedAndFallingCounts) {
  // This stock comes from the shared table and not from the test, so it is still there to be asked
  // for its observers after the grid has let go of it.
  auto index = JQAppData::shareInstance()->stockByCode("800000");
  ASSERT_TRUE(index);
  index->setRaiseCount(38);
  index->setParityCount(4);
  index->setFallCount(40);
  JWStockSimpleView grid(Rect{0, 0, 320, 34});
  grid.setStock(index);
  const auto cells = shown(grid);
  EXPECT_EQ(cells[2], "上   涨: 38");
  EXPECT_EQ(cells[4], "平   盘: 4");
  EXPECT_EQ(cells[5], "下   跌: 40");
  grid.setStock(nullptr);
  EXPECT_EQ(index->observationCount("simple"), 0u);
  EXPECT_EQ(labels(grid).size(), 9u);  // no stock: the ordinary list, without values
  EXPECT_EQ(shown(grid)[0], "成交量:");
}

TEST_F(StockSimpleViewTest, IndexFuturesShowTheirPremiumInWholePoints) {
  auto index = JQAppData::shareInstance()->stockByCode("800000");
  ASSERT_TRUE(index);
  auto futures = makeStock(30, "999030", 6, 17'000'000);
  JWStockSimpleView grid(Rect{0, 0, 320, 34});
  grid.setStock(futures);
  // The grid looks the index up itself when it is given futures, and watches its price from then
  // on.
  EXPECT_EQ(grid.hengzhiStock(), index);
  EXPECT_EQ(index->observationCount("price"), 1u);

  struct Case {
    uint32_t futuresPrice, indexPrice;
    const char* cell;
    float sign;
  };
  // The premium is futures minus index, cut to whole points: 17'487'100 - 17'500'000 is -12'900
  // thousandths, which shows as 12 and not 13. The sign moves into the label and the colour, so
  // the number itself has no minus.
  const Case cases[] = {{17'540'000, 17'500'000, "高   水: 40", 1},
                        {17'487'100, 17'500'000, "低   水: 12", -1},
                        {17'500'000, 17'500'000, "高   水: 0", 0}};
  for (const Case& c : cases) {
    futures->setPrice(c.futuresPrice);
    index->setPrice(c.indexPrice);
    EXPECT_EQ(shown(grid)[3], c.cell);
    EXPECT_EQ(grid.valueAtIndex(3).color, JWPhoneTheme::colorForValue(c.sign));
  }

  // Another kind of stock stops following the index.
  grid.setStock(makeStock(31, "00031"));
  EXPECT_EQ(index->observationCount("price"), 0u);
  EXPECT_EQ(grid.hengzhiStock(), nullptr);
  EXPECT_EQ(futures->observationCount("simple"), 0u);
}

TEST_F(StockSimpleViewTest, FuturesWithoutTheIndexShowThePremiumLabelAlone) {
  // The index is not in this stock table.
  const StockRowsSetAside noIndex("800000");
  ASSERT_EQ(JQAppData::shareInstance()->stockByCode("800000"), nullptr);
  auto futures = makeStock(32, "999032", 6, 17'000'000);
  futures->setPrice(17'540'000);
  JWStockSimpleView grid(Rect{0, 0, 320, 34});
  grid.setStock(futures);
  EXPECT_EQ(grid.hengzhiStock(), nullptr);
  EXPECT_EQ(shown(grid)[3], "高   水:");
}

TEST_F(StockSimpleViewTest, LargeFiguresKeepToTheirColumns) {
  auto stock = makeStock(41, "00041", 1, 380'000);
  stock->setUnit(100);
  auto simple = std::make_shared<JQStockSimple>();
  simple->setCurrentPrice(381'000);
  simple->setCapital(9'512'345'678);  // 36242.04亿 of market value
  simple->setVolume(169'900'000);
  simple->setTurnover(64'731'900'000);  // thousandths: 6473.19万 dollars
  simple->setAmplitude(12.345f);
  simple->setPeRatio(1'234'567);
  simple->setVolumeRate(999'999);
  simple->setTurnoverRate(123'456);
  simple->setBuySellRatio(-99'999);
  stock->setSimple(simple);
  JWStockSimpleView grid(Rect{0, 0, 320, 51});
  grid.setStock(stock);
  // The width checks below would prove little if the texts came out short, so two of the wide ones
  // are pinned first.
  ASSERT_EQ(grid.valueAtIndex(3).text, std::optional<std::string>("6473.19万"));
  ASSERT_EQ(grid.valueAtIndex(8).text, std::optional<std::string>("36242.04亿"));
  for (std::size_t i = 0; i < grid.contents().size(); ++i) {
    const auto value = grid.valueAtIndex(i);
    ASSERT_TRUE(value.text) << i;
    const Point at = JWStockSimpleView::pointForIndex(i);
    // A value may be set in a smaller font to fit its column, down to 70% of 12 points, or 8.4.
    // Columns are 103 points wide and a value ends at least 3 points before the next, so in the
    // first one, starting at 7, it stops by 107.
    const auto place = grid.valuePlacement(value, at);
    EXPECT_LE(place.font.sizeOfText(*value.text).width, place.rect.width()) << value.label << " " << *value.text;
    EXPECT_LE(place.rect.maxX(), std::min(at.x + 103, 320.0) - 3) << value.label;
    EXPECT_GE(place.font.pointSize, 12 * 0.7) << value.label;
  }
  // Nothing of the values in the three points before the next column's label.
  const Image image = grid.snapshotImage(1, true);
  int bright = 0;
  // At scale 1 a pixel is a point, so these are the three pixel columns left of x 110 and x 213.
  for (double column : {110.0, 213.0})
    for (int x = int(column) - 3; x < int(column); ++x)
      for (int y = 0; y < 51; ++y) {
        const auto c = rgbAt(image, x, y);
        if (c.r > 120 && c.g > 120 && c.b > 120) ++bright;
      }
  EXPECT_EQ(bright, 0);
}

TEST_F(StockSimpleViewTest, RendersAWarrantForReview) {
  auto warrant = makeStock(40, "10040", 5, 250);
  warrant->setWarrantType(1);
  warrant->setUnit(5000);
  warrant->setSimple(warrantSnapshot());
  JWStockSimpleView grid(Rect{0, 0, 320, 51});
  grid.setStock(warrant);
  const Image image = grid.snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("grid") / "warrant.png").string()));
  EXPECT_EQ(rgbAt(image, 2 * 318, 2 * 50), rgbOf(quotestyle::grid::kBackground));
  // The strike price in the first column of the third row is drawn in the
  // rise colour; the row above it has no such pixel.
  const auto redIn = [&](double top) {
    int red = 0;
    for (int x = 2 * 52; x < 2 * 110; ++x)
      for (int y = int(2 * top); y < int(2 * (top + 17)); ++y) {
        const auto c = rgbAt(image, x, y);
        if (c.r > 150 && c.g < 110 && c.b < 90) ++red;
      }
    return red;
  };
  EXPECT_GT(redIn(34), 20);
  EXPECT_EQ(redIn(17), 0);
}

}  // namespace
