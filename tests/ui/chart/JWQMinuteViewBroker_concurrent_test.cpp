// The minute chart on a quote session with the development broker: the
// widget's real chart-data controller fetches the day, the minute view
// draws it, and a pushed minute reaches the view through the stock's
// subscription, moves the line on and flashes the price dot.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "devbroker/ChartDataService.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuotePushBuilder.h"
#include "devbroker/QuoteSessionService.h"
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
#include "tests/support/TestHome.h"
#include "tests/ui/chart/MinuteChartTestSupport.h"
#include "tests/ui/support/UiTest.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartView.h"
#include "ui/chart/JWTheme.h"

using uikit::Rect;

namespace {

constexpr uint64_t kStock = 704;

class MinuteBrokerTest : public uitest::UiTest {
 protected:
  static constexpr auto kWait = std::chrono::seconds(10);

  void SetUp() override {
    UiTest::SetUp();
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
    charttest::installTables({{1, charttest::hkMinuteTable({{2021, 1, 4}, {2021, 1, 5}, {2021, 1, 6}})}},
                             charttest::hk(2021, 1, 6, 16, 0));

    tradeKey_.fill(0x3C);
    set_trade_session_key(tradeKey_.data());
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    broker_ = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    session_ = std::make_unique<devbroker::QuoteSessionService>(*broker_);
    session_->setTradeSessionKey(tradeKey_);
    charts_ = std::make_unique<devbroker::ChartDataService>(*broker_);
    const uint32_t now = now_;
    charts_->setNow([now] { return now; });
    ASSERT_TRUE(broker_->start());

    handler_ = JQQuoteHandler::createInstalled(platform::SerialQueue::create("cn.quelmo.quote"));
    handler_->setShouldLogConnectionStatus(false);
    handler_->setServer("127.0.0.1");
    handler_->setPort(broker_->port(devbroker::PortKind::kQuote));
    JQQuoteHandlerChartData::installDecoder(handler_);
    std::weak_ptr<JQQuoteHandler> weak = handler_;
    JQChartDataFetchingController::setQuoteHandlerProvider([weak] { return weak.lock(); });
    handler_->connect();
    ASSERT_TRUE(waitFor([&] { return !session_->loggedInConnections().empty() && handler_->isLoginSuccess(); }));

    controller_ = std::make_unique<JQChartDataController>();
    controller_->setNetworkReachable([] { return true; });
    controller_->setSuspendTableRequester([](const std::shared_ptr<JQTimeTableSuspend>&) {});
  }

  void TearDown() override {
    // The widget lets go of the controller before the session ends.
    widget_.reset();
    controller_.reset();
    JQSubscribeStock::setSubscriptionSink(nullptr);
    JQChartDataFetchingController::setQuoteHandlerProvider(nullptr);
    if (handler_) handler_->disconnect();
    if (broker_) broker_->stop();
    pump();
    handler_.reset();
    charts_.reset();
    session_.reset();
    broker_.reset();
    ChartTimeTableSource::setProvider({});
    JQAppData::shareInstance()->setServerTime(std::nullopt);
    JQAppData::shareInstance()->setUser(nullptr);
    UiTest::TearDown();
  }

  bool waitFor(const std::function<bool()>& predicate) { return main_->runUntil(predicate, kWait); }

  uint32_t now_ = 0;
  std::shared_ptr<JQSubscribeStock> stock_;
  clt_key tradeKey_{};
  std::unique_ptr<devbroker::DevBrokerServer> broker_;
  std::unique_ptr<devbroker::QuoteSessionService> session_;
  std::unique_ptr<devbroker::ChartDataService> charts_;
  std::shared_ptr<JQQuoteHandler> handler_;
  std::unique_ptr<JQChartDataController> controller_;
  std::shared_ptr<JWQChartView> widget_;
};

TEST_F(MinuteBrokerTest, TheDayFromTheBrokerAndAPushedMinute) {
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
  EXPECT_EQ(view->lastClosePrice(), 10'000u);
  const auto plot = view->currentPlot();
  ASSERT_TRUE(plot);
  EXPECT_GT(plot->pricePoints.size(), 10u);
  ASSERT_TRUE(plot->firstFutureTime);
  EXPECT_EQ(*plot->firstFutureTime, now_ + 60);

  // The stock's minutes are subscribed on the 1.0 s timer.
  advance(1.0);
  uint64_t connection = 0;
  ASSERT_TRUE(waitFor([&] {
    const auto ids = session_->loggedInConnections();
    if (ids.empty()) return false;
    connection = ids.back();
    const auto subs = session_->subscriptions(connection);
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
  ASSERT_TRUE(session_->push(connection, push.build()));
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
