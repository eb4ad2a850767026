// A user's walk through the quote screen against the development broker's
// synthetic market: the screen pushed on the root container, its price
// moving, the K-line chosen, the landscape chart opened by a tap and
// closed again. Each step is rendered for review and checked at a few pixels.

#include <gtest/gtest.h>

#include <cstdio>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQStock.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/wire/clt_key_store.h"
#include "tests/ui/quote/QuoteBrokerTestSupport.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "ui/chart/JWQChartView.h"
#include "ui/kit/JWSegment.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWQuoteTopController.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
using namespace quoteviewtest;
using namespace quotescreentest;
using uitest::rgbAt;

namespace {

using quotebroker::kTencent;

class QuoteScreenBrokerTest : public QuoteScreenTest {
 protected:
  void SetUp() override {
    QuoteScreenTest::SetUp();
    user_->setUserID(880001);
    user_->setSessionID(0x5E55000000000001ull);

    ASSERT_TRUE(quote_.start([&](const std::function<bool()>& p) { return waitFor(p); }));

    tencent_ = JQAppData::shareInstance()->stockByCode("00700");
    ASSERT_TRUE(tencent_);
  }

  void TearDown() override {
    if (window_) window_->setRootViewController(nullptr);
    quote_.stop([&] { pump(); });
    QuoteScreenTest::TearDown();
  }

  bool subscribed(uint64_t id) {
    advance(1.0);
    return waitFor([&] { return quote_.subscribed(id); });
  }

  quotebroker::QuoteBroker quote_;
  std::shared_ptr<JQStock> tencent_;
};

TEST_F(QuoteScreenBrokerTest, AUserWatchesThePriceOpensTheKLineAndTheLandscapeChart) {
  const auto folder = reviewFolder("quote_screen");
  auto quote = push(tencent_);
  ASSERT_TRUE(subscribed(kTencent));
  // A first visit shows the coach mark; a tap anywhere closes it.
  if (JWTipsView::existTipsWithTipsID(5)) {
    touches().tap({160, 100});
    advance(1.1);
  }
  ASSERT_FALSE(JWTipsView::existTipsWithTipsID(5));
  JWQuoteTopController& top = *quote->topController();

  // The price moves with the market.
  quote_.market->step();
  ASSERT_TRUE(waitFor([&] { return tencent_->price() == quote_.market->priceOf(kTencent); }));
  const std::string first = top.priceLabel()->text();
  EXPECT_EQ(first, jwPriceDisplayString(tencent_->price()));
  for (int i = 0; i < 10 && tencent_->price() == quote_.market->priceOf(kTencent) &&
                  top.priceLabel()->text() == first;
       ++i) {
    quote_.market->step();
    waitFor([&] { return tencent_->price() == quote_.market->priceOf(kTencent); });
  }
  EXPECT_NE(top.priceLabel()->text(), first) << "the price label follows the pushes";
  EXPECT_EQ(top.priceLabel()->text(), jwPriceDisplayString(tencent_->price()));
  Image screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "quote.png").string()));
  // The screen's background beside the top block, and the tool bar.
  const Point beside = top.view()->convertPointToView({315, 50}, nullptr);
  EXPECT_TRUE(uitest::near(rgbAt(screen, int(2 * beside.x), int(2 * beside.y)), rgbOf(quotestyle::kScreenBackground)));
  // The bar's own colour where no button picture covers it (the middle
  // button has none), and the watch-list button's drawn mark at its left.
  const Point bar = quote->quoteToolBar()->convertPointToView({110, 2}, nullptr);
  EXPECT_EQ(rgbAt(screen, int(2 * bar.x), int(2 * bar.y)), (uitest::Rgb{38, 42, 50}));
  const Point mark = quote->quoteToolBar()->convertPointToView({9, 17.5}, nullptr);
  const uitest::Rgb markColour = rgbAt(screen, int(2 * mark.x), int(2 * mark.y));
  EXPECT_TRUE(markColour.r > 180 && markColour.b < 60) << markColour;

  // The day K-line across the full width.
  JWKLineController& panel = *quote->chartPanel();
  panel.segment()->buttons()[2]->sendActionsForControlEvents(ControlEventTouchUpInside);
  advance(0.35);
  EXPECT_EQ(panel.chartType(), 2);
  EXPECT_FALSE(panel.klineView()->isHidden());
  EXPECT_TRUE(panel.minuteView()->isHidden());
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "kline.png").string()));
  // The segment "日K" shows selected: its pixels differ from "分时"'s.
  const auto segmentPixel = [&](int index) {
    const Point p = panel.segment()->buttons()[std::size_t(index)]->convertPointToView({3, 3}, nullptr);
    return rgbAt(screen, int(2 * p.x), int(2 * p.y));
  };
  EXPECT_NE(segmentPixel(2), segmentPixel(0));

  // A tap on the chart turns the screen.
  const Point chart = panel.klineView()->convertPointToView({150, 75}, nullptr);
  touches().tap(chart);
  advance(0.6);
  auto landscape = panel.landscapeController();
  ASSERT_TRUE(landscape);
  ASSERT_EQ(landscape->view()->superview(), window_.get());
  for (unsigned tip : {11u, 6u}) {
    if (JWTipsView::existTipsWithTipsID(tip)) {
      touches().tap({160, 240});
      advance(1.1);
    }
  }
  EXPECT_EQ(landscape->chartView()->type(), 2);
  EXPECT_EQ(landscape->priceLabel()->text(), JWChartLanscapeController::priceTexts(*tencent_)[0]);
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "landscape.png").string()));
  // The header runs down the right edge: its back button sits at the bottom right.
  const Point back = landscape->backButton()->convertPointToView({25, 14}, nullptr);
  EXPECT_GT(back.x, 275);
  EXPECT_GT(back.y, 400);
  EXPECT_TRUE(uitest::near(rgbAt(screen, 2 * 300, 2 * 240), rgbOf(quotestyle::kScreenBackground), 40));

  // Back to portrait, on the type it had.
  touches().tap(back);
  advance(0.6);
  EXPECT_EQ(root_->view()->superview(), window_.get());
  EXPECT_EQ(landscape->view()->superview(), nullptr);
  EXPECT_EQ(panel.chartType(), 2);
  EXPECT_EQ(panel.klineView()->stock(), tencent_);
  screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "back.png").string()));
  EXPECT_EQ(rgbAt(screen, int(2 * bar.x), int(2 * bar.y)), (uitest::Rgb{38, 42, 50}));
}

}  // namespace
