/*
 * Checks one row of the watch list: the text of its price, the face of its value box, the market
 * and position marks, the flash on a price change, and the three buttons a swipe uncovers. Some
 * tests write to a stock and read a lone cell, which observes it; others open the whole screen and
 * touch rows at points. The open stock and the value type are static, shared by the rows, so a
 * test that changes one puts it back before it ends.
 */
#include "ui/quote/JWSymbolCell.h"

#include <gtest/gtest.h>

#include "engine/core/JQPosition.h"
#include "engine/core/JQSubAccount.h"
#include "engine/trade/JQTradeNotifications.h"
#include "tests/ui/quote/WatchListTestSupport.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWSymbolTransformView.h"
#include "ui/quote/WatchListStyle.h"

using namespace uikit;
using watchlisttest::WatchListTest;

namespace {

// Red wins over green in a rise flash drawn red, and the other way round.
bool symbolCellFlashIsRed(const ImageView& view) {
  const Image& image = view.image();
  // False means no image as well as green, so it tells a colour only once a flash has been drawn.
  if (image.isNull()) return false;
  // The image's size is in points and pixels are wanted: an image 100 by 40 at scale 2 is read at
  // (198, 40), near the right edge and halfway down.
  const auto c = image.pixelColor(int(image.size().width * image.scale()) - 2, int(image.size().height * image.scale()) / 2);
  return c.red > c.green;
}

}  // namespace

TEST_F(WatchListTest, PriceTextsAndValueFacesByKindOfStock) {
  struct Case {
    const char* what;
    int stockType;
    bool suspended;
    uint32_t price, lastClose;
    const char* priceText;
    // 1 asks for the percent, 0 for the change.
    int valueType;
    const char* valueText;
    TextAlignment alignment;
    Color box;
  };
  // Prices count thousandths: 12'345 over a close of 10'000 is 2'345 up, 23.45%. An index (type 6)
  // drops its price's last decimal, 23456.78, but its change keeps all three, +456.780. Suspension
  // replaces both texts and centres the value, while the box stays green because 9'000 is still
  // below 10'000.
  const Case cases[] = {
      {"a rise in percent", 1, false, 12'345, 10'000, "12.345", 1, "+23.45%", TextAlignment::Right, watchliststyle::kValueRed},
      {"a fall as change", 1, false, 9'500, 10'000, "9.500", 0, "-0.500", TextAlignment::Center, watchliststyle::kValueGreen},
      {"an index", 6, false, 23'456'780, 23'000'000, "23456.78", 0, "+456.780", TextAlignment::Center,
       watchliststyle::kValueRed},
      {"no change", 1, false, 10'000, 10'000, "10.000", 1, "+0.00%", TextAlignment::Right, watchliststyle::kValueNeutral},
      {"suspended", 1, true, 9'000, 10'000, "停牌", 1, "--", TextAlignment::Center, watchliststyle::kValueGreen},
  };
  uint64_t offset = 40;
  for (const Case& c : cases) {
    ++offset;
    auto s = quoteviewtest::makeStock(offset, "0" + std::to_string(9000 + offset), c.stockType, c.lastClose);
    s->setPrice(c.price);
    s->setSuspended(c.suspended);
    EXPECT_EQ(JWSymbolCell::priceText(*s), c.priceText) << c.what;
    const auto face = JWSymbolTransformView::faceFor(*s, c.valueType, {90, 52});
    EXPECT_EQ(face.text, c.valueText) << c.what;
    EXPECT_EQ(face.alignment, c.alignment) << c.what;
    EXPECT_EQ(face.box, c.box) << c.what;
    // A percent is set right in a narrower text area, 70 of the box's 90; the centred texts, "--"
    // among them, get 80.
    EXPECT_EQ(face.textRect.width(), c.valueType == 1 && !c.suspended ? 70 : 80) << c.what;
  }
}

TEST_F(WatchListTest, MarketMarksByMarket) {
  auto hk = stock(20, "02020", 1, 1);
  auto us = stock(21, "USX", 1, 1);
  us->setStockMarketType(JQStockMarketTypeUS);
  auto other = stock(22, "OTHER", 1, 1);
  other->setStockMarketType(static_cast<JQStockMarketType>(2));
  EXPECT_EQ(JWSymbolCell::imageForMaketIndicator(*hk), "hk_symbol.png");
  EXPECT_EQ(JWSymbolCell::imageForMaketIndicator(*us), "us_symbol.png");
  EXPECT_EQ(JWSymbolCell::imageForMaketIndicator(*other), "");
  JWSymbolCell cell;
  cell.setStock(other);
  EXPECT_TRUE(cell.marketIndicator()->image().isNull());
  cell.setStock(us);
  EXPECT_FALSE(cell.marketIndicator()->image().isNull());
}

TEST_F(WatchListTest, ThePriceFlashesOnlyOnARealMove) {
  auto s = stock(30, "03030", 10'000, 10'000);
  auto cell = std::make_shared<JWSymbolCell>();
  cell->setStock(s);
  EXPECT_EQ(cell->priceLabel()->text(), "10.000");
  EXPECT_TRUE(cell->colorImageView()->image().isNull()) << "no flash on the first report";
  EXPECT_EQ(cell->colorImageView()->alpha(), 0);
  s->setPrice(10'000);  // the same value
  EXPECT_EQ(cell->colorImageView()->alpha(), 0);

  s->setPrice(10'200);
  EXPECT_EQ(cell->priceLabel()->text(), "10.200");
  EXPECT_EQ(cell->colorImageView()->alpha(), 1);
  EXPECT_TRUE(symbolCellFlashIsRed(*cell->colorImageView()));
  advance(1.6, 0.1);
  EXPECT_EQ(cell->colorImageView()->alpha(), 0) << "the flash fades when its animation ends";

  // 10'100 is still above the close of 10'000, so green here shows that the flash compares with
  // the price before, 10'200, and not with the close.
  s->setPrice(10'100);  // a fall, rises drawn red: green
  EXPECT_FALSE(symbolCellFlashIsRed(*cell->colorImageView()));
  advance(1.6, 0.1);

  // The cell is showing a stock whose price is still 0; going to 10'500 is its first real price,
  // not a move.
  auto fromZero = stock(31, "03031", 0, 10'000);
  cell->setStock(fromZero);
  fromZero->setPrice(10'500);
  EXPECT_EQ(cell->colorImageView()->alpha(), 0) << "a change from an old price of 0 does not flash";
  // Taking the stock away must also end the cell's observation of it, or the stock would go on
  // reporting to a cell that no longer shows it.
  cell->setStock(nullptr);
  EXPECT_EQ(fromZero->observationCount("price"), 0u);
}

// A suspended stock reads "停牌", and a move of its price still flashes.
TEST_F(WatchListTest, ASuspendedStocksPriceFlashesToo) {
  auto s = stock(32, "03032", 10'000, 10'000);
  s->setSuspended(true);
  auto cell = std::make_shared<JWSymbolCell>();
  cell->setStock(s);
  EXPECT_EQ(cell->priceLabel()->text(), "停牌");
  EXPECT_EQ(cell->colorImageView()->alpha(), 0);
  s->setPrice(9'800);
  EXPECT_EQ(cell->priceLabel()->text(), "停牌");
  EXPECT_EQ(cell->colorImageView()->alpha(), 1);
  EXPECT_FALSE(symbolCellFlashIsRed(*cell->colorImageView())) << "a fall, rises drawn red: green";
  advance(1.6, 0.1);
  EXPECT_EQ(cell->colorImageView()->alpha(), 0);
  cell->setStock(nullptr);
}

TEST_F(WatchListTest, SwipingAThenBLeavesOnlyBOpenAndATapClosesAll) {
  openScreen();
  swipeRow(0);
  ASSERT_TRUE(cellAt(0)->showButtons());
  EXPECT_EQ(JWSymbolCell::openStock(), stocks_[0]);
  EXPECT_TRUE(screen_->tableView()->isEditing());
  EXPECT_TRUE(cellAt(0)->priceLabel()->isHidden());
  ASSERT_NE(cellAt(0)->deleteButton(), nullptr);
  // The buttons start at x 128 and stand 64 apart, so their middles are 160, 224 and 288, the
  // points at which other tests tap or grip them.
  EXPECT_EQ(cellAt(0)->deleteButton()->frame().x(), 128);
  EXPECT_EQ(cellAt(0)->topButton()->frame().x(), 192);
  EXPECT_EQ(cellAt(0)->dragButton()->frame().x(), 256);

  // The second swipe has to close the first row's buttons while the table stays in editing, since
  // one stock at most is open.
  swipeRow(2);
  EXPECT_FALSE(cellAt(0)->showButtons());
  EXPECT_TRUE(cellAt(2)->showButtons());
  EXPECT_EQ(JWSymbolCell::openStock(), stocks_[2]);
  EXPECT_FALSE(cellAt(0)->priceLabel()->isHidden());
  EXPECT_EQ(cellAt(0)->deleteButton(), nullptr) << "buttons slid out are dropped";
  EXPECT_TRUE(screen_->tableView()->isEditing());

  const std::size_t stacked = nav_->viewControllers().size();
  // x 60 is left of the buttons; while a row is open, the tap is spent on closing it.
  tapAt(rowPoint(1, 60));
  advance(0.5);
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(cellAt(row)->showButtons()) << row;
  EXPECT_EQ(JWSymbolCell::openStock(), nullptr);
  EXPECT_FALSE(JWSymbolCell::buttonsOpen());
  EXPECT_FALSE(screen_->tableView()->isEditing());
  EXPECT_EQ(nav_->viewControllers().size(), stacked) << "the closing tap opens nothing";
}

TEST_F(WatchListTest, DeleteTogglesTheStockOnceWithoutConfirmation) {
  openScreen();
  swipeRow(1);
  tapAt(rowPoint(1, 128 + 32));
  advance(0.5);
  ASSERT_EQ(toggled_.size(), 1u);
  EXPECT_EQ(toggled_[0], stocks_[1]);
  EXPECT_EQ(shownCodes(), (std::vector<std::string>{"01001", "01003", "01004"}));
  EXPECT_FALSE(screen_->tableView()->isEditing());
  EXPECT_EQ(JWSymbolCell::openStock(), nullptr);
}

TEST_F(WatchListTest, TheFirstTapOnAValueColumnSwitchesEveryRowToTheChange) {
  openScreen();
  std::vector<uint32_t> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySymbolsThirdColumnValueTypeChangeResponse, nullptr, [&](const platform::Notification& n) {
        // 99 is what a notice without the value would give, so it cannot pass for 0 or 1.
        posted.push_back(n.userInfo.getInteger<uint32_t>(kKeyValueType).value_or(99));
      });
  EXPECT_EQ(JWSymbolTransformView::valueType(), 1);
  // Row 2 alone is tapped, yet all rows change, because they read one static value type.
  tapAt(rowPoint(2, 270));
  ASSERT_EQ(posted, std::vector<uint32_t>{0});
  EXPECT_EQ(JWSymbolTransformView::valueType(), 0);
  EXPECT_EQ(screen_->valueType(), 0);
  EXPECT_EQ(nav_->viewControllers().size(), 1u) << "the value column's tap opens no quote";
  for (int row = 0; row < 4; ++row) {
    const auto* cell = cellAt(row);
    const auto face = JWSymbolTransformView::faceFor(*cell->stock(), JWSymbolTransformView::valueType(),
                                                     cell->transformView()->bounds().size);
    EXPECT_EQ(face.alignment, TextAlignment::Center) << row;  // the change, not the percent
  }
  // The second tap, on another row, goes back to the percent and leaves the static type as the
  // test found it.
  tapAt(rowPoint(0, 270));
  EXPECT_EQ(posted, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(JWSymbolTransformView::valueType(), 1);
}

// The mark follows what the current user holds, in either market, whatever
// the order the engine's lists come in: a position sold to nothing takes it
// away, a US position (which no notice announces) brings it, and a new login
// shows the new user's holdings.
TEST_F(WatchListTest, ThePositionMarkFollowsTheCurrentUsersHoldingsInBothMarkets) {
  auto apple = quoteviewtest::makeStock(700, "AAPL", 1, 150'000);
  // Market 10 makes the stock a US one; the check below makes sure of it, as the rest hangs on the
  // two rows being in different markets.
  apple->setMarketID(10);
  ASSERT_EQ(apple->stockMarketType(), JQStockMarketTypeUS);
  user_->setWatchStocks({stocks_[0], apple});
  openScreen();
  const auto marks = [&] {
    return std::vector<bool>{!cellAt(0)->positionIndicator()->isHidden(), !cellAt(1)->positionIndicator()->isHidden()};
  };
  const auto holding = [](const std::shared_ptr<JQStock>& stock, int64_t quantity) {
    auto position = std::make_shared<JQPosition>();
    position->setCode(stock->code());
    position->setStock(stock);
    position->setQuantity(quantity);
    return std::shared_ptr<JQPosition>(position);
  };
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));

  user_->hkAccount()->setPositions({holding(stocks_[0], 1000)});
  // The stock's flag goes up along with the holding and is never lowered in this test, so a later
  // false for this row shows it going by the quantity held and not by the flag.
  stocks_[0]->setHasPosition(true);
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{true, false}));
  // Sold: the engine keeps the stock's flag; the row does not.
  user_->hkAccount()->setPositions({holding(stocks_[0], 0)});
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{false, false})) << "a position sold to nothing";
  user_->hkAccount()->setPositions({});
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));

  // The test never sets the US stock's flag, so the mark has to come from the account's positions.
  user_->usAccount()->setPositions({holding(apple, 10)});
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{false, true})) << "US positions come with no notice";

  // A new login: the old user's holdings go with it; the new user's come later.
  auto next = quoteviewtest::logIn(1);
  next->setWatchStocks({stocks_[0], apple});
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  next->usAccount()->setPositions({holding(apple, 10)});
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
  user_.reset();  // the old user goes after the new one's positions
  pump();
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
  user_ = next;
}

TEST_F(WatchListTest, ARowGivenAnotherStockShowsTheButtonsOnlyForTheOpenStock) {
  openScreen();
  swipeRow(0);
  JWSymbolCell* cell = cellAt(0);
  ASSERT_TRUE(cell->showButtons());
  // Gives the cell another stock directly, as reuse of a row does. The buttons stay in place and
  // are only hidden, which lets them come back with stock 0.
  cell->setStock(stocks_[3]);
  EXPECT_TRUE(cell->deleteButton()->isHidden());
  EXPECT_FALSE(cell->priceLabel()->isHidden());
  cell->setStock(stocks_[0]);
  EXPECT_FALSE(cell->deleteButton()->isHidden());
  EXPECT_TRUE(cell->priceLabel()->isHidden());
  // Closes the buttons, for the open stock is static and would outlast this test.
  tapAt(rowPoint(2, 60));
  advance(0.5);
}
