// The minute chart on a quote session with the development broker: the
// widget's real chart-data controller fetches the day, the minute view
// draws it, and a pushed minute reaches the view through the stock's
// subscription, moves the line on and flashes the price dot.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "devbroker/ChartDataService.h"
#include "devbroker/QuotePushBuilder.h"
#include "engine/chart/JQChartDataCacheStore.h"
#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQChartDataFetchingController.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/wire/clt_key_store.h"
#include "tests/engine/chart/ChartDataTestSupport.h"
#include "tests/support/LoopbackQuoteSession.h"
#include "tests/support/TestHome.h"
#include "tests/ui/chart/MinuteChartTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartView.h"
#include "ui/chart/JWTheme.h"

using uikit::Rect;

namespace {

constexpr uint64_t kStock = 704;

class MinuteBrokerTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    JQChartDataCacheStore::cleanupLocalData(false);
    auto user = std::make_shared<JQUserData>();
    user->setUserID(880001);
    user->setSessionID(1);
    user->setQuoteServerState(JQQuoteServerStateRealTime);
    JQAppData::shareInstance()->setUser(user);
    now_ = charttest::hk(2021, 1, 6, 10, 0);
    JQAppData::shareInstance()->setServerTime(now_);
    stock_ = charttest::installStock(kStock);
    stock_->setLastClosePrice(10'000);
    tables_.set({{1, charttest::hkMinuteTable({{2021, 1, 4}, {2021, 1, 5}, {2021, 1, 6}})}},
                charttest::hk(2021, 1, 6, 16, 0));

    const uint32_t now = now_;
    charts_ = &quote_.add<devbroker::ChartDataService>();
    charts_->setNow([now] { return now; });
    ASSERT_TRUE(quote_.start());
    quote_.openHandler();
    JQQuoteHandlerChartData::installDecoder(quote_.handler);
    ASSERT_TRUE(quote_.logIn([&](const std::function<bool()>& p) { return waitFor(p); }));

    controller_ = std::make_unique<JQChartDataController>(
        tables_.source(), &engine().stores(), ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
    controller_->setNetworkReachable([] { return true; });
    std::weak_ptr<JQQuoteHandler> weak = quote_.handler;
    controller_->setQuoteSession([weak]() -> std::shared_ptr<JQBaseHandler> { return weak.lock(); });
    controller_->setSuspendTableRequester([](const std::shared_ptr<JQTimeTableSuspend>&) {});
  }

  void TearDown() override {
    // The widget lets go of the controller before the session ends.
    widget_.reset();
    controller_.reset();
    quote_.stop([&] { pump(); });
    JQAppData::shareInstance()->setServerTime(std::nullopt);
    JQAppData::shareInstance()->setUser(nullptr);
    EngineUiTest::TearDown();
  }

  uint32_t now_ = 0;
  std::shared_ptr<JQSubscribeStock> stock_;
  sessiontest::LoopbackQuoteSession quote_;
  devbroker::ChartDataService* charts_ = nullptr;
  charttest::TestTables tables_;
  std::unique_ptr<JQChartDataController> controller_;
  std::shared_ptr<JWQChartView> widget_;
};

TEST_F(MinuteBrokerTest, TheDayFromTheBrokerAndAPushedMinute) {
  // The broker's day so far lies above a previous close just under its low,
  // so the line runs high on the chart with its fill deep below it.
  uint32_t low = UINT32_MAX;
  for (const auto& m : charts_->items(kStock, 1, charttest::hk(2021, 1, 6), charttest::hk(2021, 1, 6, 16, 0), now_))
    low = std::min(low, m.close);
  ASSERT_NE(low, UINT32_MAX);
  const uint32_t lastClose = low - low / 100;
  stock_->setLastClosePrice(lastClose);
  widget_ = std::make_shared<JWQChartView>(Rect{0, 0, 320, 200});
  widget_->setChartDataController(JWQChartDataControlling::adapting(*controller_));
  widget_->setDefaultViewParametersForiOSVertical();
  widget_->updateViewWithStock(stock_, 1);
  const auto view = widget_->cachedMinuteView();
  ASSERT_TRUE(view);
  ASSERT_EQ(widget_->chartContentView(), view);

  // The fetch fills the day up to the server's minute; the rest is to come.
  ASSERT_TRUE(waitFor([&] { return !view->isFetchingChartData() && view->drawedNewestItemTime() != 0; }));
  const auto& items = view->aryCachedVisibleItems();
  ASSERT_EQ(items.size(), 331u);
  EXPECT_EQ(view->drawedNewestItemTime(), now_);
  EXPECT_NE(items.front()->price(), 0u);
  EXPECT_EQ(view->lastClosePrice(), lastClose);
  const auto plot = view->currentPlot();
  ASSERT_TRUE(plot);
  EXPECT_GT(plot->pricePoints.size(), 10u);
  ASSERT_TRUE(plot->firstFutureTime);
  EXPECT_EQ(*plot->firstFutureTime, now_ + 60);

  // The stock's minutes are subscribed on the 1.0 s timer.
  advance(1.0);
  uint64_t connection = 0;
  ASSERT_TRUE(waitFor([&] {
    connection = quote_.connection();
    if (connection == 0) return false;
    const auto subs = quote_.session->subscriptions(connection);
    const auto it = subs.find(kStock);
    return it != subs.end() && (it->second & 0x100);
  }));

  // The 10:01 minute arrives: the line grows by a minute, the dot (rise
  // colour, from the empty placeholder) on it.
  const uint32_t price = items[30]->price() + 50;
  const uint32_t next = now_ + 60;
  devbroker::QuotePushBuilder push;
  push.stock(kStock).cell(0x100, devbroker::QuotePushBuilder::minutes({{2, next, price, 10, uint64_t{price} * 10, 10,
                                                                        uint64_t{price} * 10}}));
  ASSERT_TRUE(quote_.session->push(connection, push.build()));
  ASSERT_TRUE(waitFor([&] { return view->showPriceChangedDot(); }));
  EXPECT_EQ(view->drawedNewestItemTime(), next);
  EXPECT_EQ(view->aryCachedVisibleItems()[31]->price(), price);
  EXPECT_EQ(view->priceChangedDotColor(), JWTheme::currentTheme().chartValueIncreasedColor());
  EXPECT_DOUBLE_EQ(view->priceChangedDotPoint().x, view->graphRect().x() + view->aryItemCenterX()[31]);

  const auto image = minutetest::render(view, testsupport::freshFolder("minute-broker"), "minute_broker_push");
  ASSERT_FALSE(image.isNull());
  // The fill tints the area under the day's highest point.
  const auto now = view->currentPlot();
  ASSERT_TRUE(now && !now->pricePoints.empty());
  const auto high = *std::max_element(now->pricePoints.begin(), now->pricePoints.end(),
                                      [](uikit::Point a, uikit::Point b) { return a.y < b.y; });
  const Rect area = view->drawMinuteRect();
  const double underY = view->bounds().height() - (area.minY() + (high.y - area.minY()) * 0.75);
  const auto under = uitest::rgbAt(image, int(2 * (high.x + 0.5)), int(2 * underY));
  EXPECT_GT(under.b - under.r, 15) << under;
  // The dot shows for its second, then goes.
  advance(1.05);
  EXPECT_FALSE(view->showPriceChangedDot());
}

}  // namespace
