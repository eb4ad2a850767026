// The demo account's first minutes, against the development broker's quote
// session and synthetic market: its starting watch list (as the broker hands
// it out after login) on the home screen with live prices, 00700 opened from
// it, the price moving, the day K-line, the landscape chart and back. Each
// step is rendered for review and checked at a few pixels.

#include <gtest/gtest.h>

#include "devbroker/AccountBook.h"
#include "engine/core/JQAdditions.h"
#include "tests/support/TestHome.h"
#include "tests/ui/quote/QuoteBrokerTestSupport.h"
#include "tests/ui/quote/WatchListTestSupport.h"
#include "ui/chart/JWQChartView.h"
#include "ui/kit/JWSegment.h"
#include "ui/quote/JWChartLanscapeController.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWQuoteTopController.h"

using namespace uikit;
using uitest::rgbAt;

namespace {

class WatchListBrokerTest : public watchlisttest::WatchListTest {
 protected:
  void SetUp() override {
    WatchListTest::SetUp();
    user_->setUserID(880001);
    user_->setSessionID(0x5E55000000000001ull);
    ASSERT_TRUE(quote_.start([&](const std::function<bool()>& p) { return waitFor(p); }));
    auto book = devbroker::AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"));
    ASSERT_TRUE(book);
    const auto* demo = book->find("demo");
    ASSERT_NE(demo, nullptr);
    watchlisttest::Stocks list;
    for (const auto& code : demo->watchList) {
      if (auto stock = JQAppData::shareInstance()->stockByCode(code)) list.push_back(stock);
    }
    ASSERT_EQ(list.size(), demo->watchList.size());
    user_->setWatchStocks(list);
    tencent_ = list.front();
  }

  void TearDown() override {
    if (window_) window_->setRootViewController(nullptr);
    quote_.stop([&] { pump(); });
    WatchListTest::TearDown();
  }

  void closeTips() {
    for (unsigned tip : {13u, 3u, 5u, 11u, 6u}) {
      if (JWTipsView::existTipsWithTipsID(tip)) {
        touches().tap({160, 240});
        advance(1.1);
      }
    }
  }

  // One market step, applied.
  void step() {
    quote_.market->step();
    waitFor([&] { return tencent_->price() == quote_.market->priceOf(quotebroker::kTencent); });
  }

  quotebroker::QuoteBroker quote_;
  std::shared_ptr<JQStock> tencent_;
};

}  // namespace

TEST_F(WatchListBrokerTest, TheDemoAccountOpensTencentFromItsWatchListAndFollowsItToTheLandscapeChart) {
  const auto folder = quoteviewtest::reviewFolder("watch_walk");
  openScreen();
  closeTips();
  ASSERT_EQ(tencent_->code(), "00700");
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), int(user_->watchStocks().size()) + 1);
  JWSymbolCell* row = cellAt(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->stock(), tencent_);

  // The row's price follows the market.
  advance(1.0);  // the subscription timer
  step();
  const std::string first = row->priceLabel()->text();
  for (int i = 0; i < 10 && row->priceLabel()->text() == first; ++i) step();
  EXPECT_NE(row->priceLabel()->text(), first) << "the row's price follows the pushes";
  EXPECT_EQ(row->priceLabel()->text(), JWSymbolCell::priceText(*tencent_));
  advance(2.0, 0.1);  // the flash has faded
  Image screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "watchlist.png").string()));
  const Point box = rowPoint(0, 270);
  const auto face = JWSymbolTransformView::faceFor(*tencent_, 1, {90, 52});
  EXPECT_TRUE(uitest::near(rgbAt(screen, int(2 * box.x), int(2 * (box.y - 15))), quoteviewtest::rgbOf(face.box)))
      << rgbAt(screen, int(2 * box.x), int(2 * (box.y - 15)));

  // 00700 opens from the list.
  tapAt(rowPoint(0, 100));
  advance(0.6);
  closeTips();
  auto* quote = dynamic_cast<JWQuoteController*>(nav_->viewControllers().back().get());
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->stock(), tencent_);
  EXPECT_EQ(quote->stockFrom(), JWSymbolsController::kFromWatchList);
  JWQuoteTopController& top = *quote->topController();
  const std::string before = top.priceLabel()->text();
  for (int i = 0; i < 10 && top.priceLabel()->text() == before; ++i) step();
  EXPECT_NE(top.priceLabel()->text(), before);
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "quote.png").string()));
  // The bar's own colour where no button picture covers it (the middle
  // button has none), and the watch-list button's drawn mark at its left.
  const Point bar = quote->quoteToolBar()->convertPointToView({110, 2}, nullptr);
  EXPECT_EQ(rgbAt(screen, int(2 * bar.x), int(2 * bar.y)), (uitest::Rgb{38, 42, 50}));
  const Point mark = quote->quoteToolBar()->convertPointToView({9, 17.5}, nullptr);
  const uitest::Rgb markColour = rgbAt(screen, int(2 * mark.x), int(2 * mark.y));
  EXPECT_TRUE(markColour.r > 180 && markColour.b < 60) << markColour;

  // The day K-line, then the landscape chart by a tap on it, and back.
  JWKLineController& panel = *quote->chartPanel();
  panel.segment()->buttons()[2]->sendActionsForControlEvents(ControlEventTouchUpInside);
  advance(0.35);
  EXPECT_EQ(panel.chartType(), 2);
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "kline.png").string()));
  const auto segmentPixel = [&](int index) {
    const Point p = panel.segment()->buttons()[std::size_t(index)]->convertPointToView({3, 3}, nullptr);
    return rgbAt(screen, int(2 * p.x), int(2 * p.y));
  };
  EXPECT_NE(segmentPixel(2), segmentPixel(0));
  touches().tap(panel.klineView()->convertPointToView({150, 75}, nullptr));
  advance(0.6);
  closeTips();
  auto landscape = panel.landscapeController();
  ASSERT_TRUE(landscape);
  ASSERT_EQ(landscape->view()->superview(), window_.get());
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "landscape.png").string()));
  const Point back = landscape->backButton()->convertPointToView({25, 14}, nullptr);
  EXPECT_GT(back.x, 275);
  EXPECT_GT(back.y, 400);
  touches().tap(back);
  advance(0.6);
  EXPECT_EQ(landscape->view()->superview(), nullptr);
  EXPECT_EQ(panel.klineView()->stock(), tencent_);
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "back.png").string()));
  EXPECT_EQ(rgbAt(screen, int(2 * bar.x), int(2 * bar.y)), (uitest::Rgb{38, 42, 50}));
}
