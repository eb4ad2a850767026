// The quote screen's minute chart as the program shows it: the screen in its
// navigation, its chart fetching the day from the development broker through
// the real chart-data controller, the market's pushes moving the figures,
// the ticks and the chart together, and the picture taken from the host
// widget, which keeps the screen's picture and redraws only the parts asked
// for (a whole render of the screen would hide a part left out of a redraw).

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "devbroker/ChartDataService.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/chart/JQChartDataCacheStore.h"
#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/quote/JQQuoteHandler.h"
#include "tests/engine/chart/ChartDataTestSupport.h"
#include "tests/support/LoopbackQuoteSession.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartView.h"
#include "ui/chart/JWQMinuteView.h"
#include "ui/chart/JWTheme.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWKLineController.h"
#include "ui/uikit/HostWidget.h"

using namespace uikit;
using namespace quotescreentest;
using charttest::hk;

namespace {

constexpr uint64_t kMinuteTencent = 1000000700;
// Widget pixels a point.
constexpr double kZoom = 2;

struct MarketHour {
  const char* what;
  bool followsCalendar;
  // Hong Kong time the market's clock starts at: Wednesday 16 December 2026.
  int hour, minute;
};

class QuoteMinuteChartTest : public QuoteScreenTest, public ::testing::WithParamInterface<MarketHour> {
 protected:
  void SetUp() override {
    QuoteScreenTest::SetUp();
    JQChartDataCacheStore::cleanupLocalData(false);
    user_->setUserID(880001);
    user_->setSessionID(0x5E55000000000002ull);
    user_->setQuoteServerState(JQQuoteServerStateRealTime);
    now_->store(hk(2026, 12, 16, GetParam().hour, GetParam().minute));
    JQAppData::shareInstance()->setServerTime(static_cast<uint32_t>(now_->load()));

    devbroker::MarketOptions options;
    options.followsCalendar = GetParam().followsCalendar;
    options.clock = [now = now_] { return now->load(); };
    quote_.addOnSession<devbroker::QuoteRequestService>();
    market_ = &quote_.openMarket({{kMinuteTencent, "00700", 1, 1, 1, 380'000, 100, 9'200'000'000, 22'000}}, 5, options);
    auto& charts = quote_.add<devbroker::ChartDataService>();
    charts.setMarket(market_);
    charts.setNow([now = now_] { return static_cast<uint32_t>(now->load()); });
    ASSERT_TRUE(quote_.start());
    quote_.openHandler().setServices(sessiontest::LoopbackQuoteSession::quietServices());
    JQQuoteHandlerChartData::installDecoder(quote_.handler);
    ASSERT_TRUE(quote_.logIn([&](const std::function<bool()>& p) { return waitFor(p); }));

    tables_.set({{1, charttest::hkMinuteTable({{2026, 12, 14}, {2026, 12, 15}, {2026, 12, 16}})}},
                hk(2026, 12, 16, 16, 0));
    controller_ = std::make_unique<JQChartDataController>(
        tables_.source(), nullptr, ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
    controller_->setNetworkReachable([] { return true; });
    std::weak_ptr<JQQuoteHandler> weak = quote_.handler;
    controller_->setQuoteSession([weak]() -> std::shared_ptr<JQBaseHandler> { return weak.lock(); });
    controller_->setSuspendTableRequester([](const std::shared_ptr<JQTimeTableSuspend>&) {});
    // The chart panels fetch through it, as the program's do.
    auto charts_source = JWQChartDataControlling::adapting(*controller_);
    ScreenRegistry::registerScreen(JWKLineController::kIdentifier, [charts_source] {
      auto panel = std::make_shared<JWKLineController>();
      panel->setChartDataController(charts_source);
      return panel;
    });

    tencent_ = JQAppData::shareInstance()->stockByCode("00700");
    ASSERT_TRUE(tencent_);
    host_ = std::make_unique<HostWidget>(Screen::bounds().size, kZoom);
  }

  void TearDown() override {
    host_.reset();
    // The screens (and their charts) go before the controller they registered with.
    window_->setRootViewController(nullptr);
    root_.reset();
    nav_.reset();
    advance(2.0, 0.1);
    controller_.reset();
    quote_.stop([&] { pump(); });
    JQAppData::shareInstance()->setServerTime(std::nullopt);
    QuoteScreenTest::TearDown();
  }

  // The minutes the market has traded today, as its chart pages carry them.
  std::vector<devbroker::MarketBar> tradedMinutes() const {
    const auto today = market_->dayQuote(kMinuteTencent);
    if (!today) return {};
    return market_->liveMinutes(kMinuteTencent, today->day).value_or(std::vector<devbroker::MarketBar>{});
  }

  // What the window shows now.
  QImage shown() { return host_->grab().toImage(); }

  // Whether a pixel of `picture` near the screen point `p` has `colour`.
  static bool colourNear(const QImage& picture, Point p, const uitest::Rgb& colour, int reach, int tolerance) {
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = int(p.x * kZoom) + dx, y = int(p.y * kZoom) + dy;
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
        const QColor c = picture.pixelColor(x, y);
        if (uitest::near({c.red(), c.green(), c.blue()}, colour, tolerance)) return true;
      }
    }
    return false;
  }

  std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(0);
  sessiontest::LoopbackQuoteSession quote_;
  devbroker::SyntheticMarket* market_ = nullptr;
  charttest::TestTables tables_;
  std::unique_ptr<JQChartDataController> controller_;
  std::shared_ptr<JQStock> tencent_;
  std::unique_ptr<HostWidget> host_;
};

// The minute tab, as a user opens the quote screen: the grid at once, and
// the price line over every minute the broker has traded, frame after frame
// while the pushes move the figures above the chart and the chart together.
TEST_P(QuoteMinuteChartTest, TheMinuteChartShowsItsGridAndTheLineOfTheMinutesTraded) {
  auto quote = push(tencent_);
  JWKLineController& panel = *quote->chartPanel();
  ASSERT_EQ(panel.chartType(), 1);
  ASSERT_FALSE(panel.minuteView()->isHidden());
  auto* chart = dynamic_cast<JWQMinuteView*>(panel.minuteView()->chartContentView().get());
  ASSERT_TRUE(chart);
  ASSERT_TRUE(waitFor([&] { return !chart->isFetchingChartData() && !chart->aryCachedVisibleItems().empty(); }));
  advance(1.0);  // the subscriptions go out
  ASSERT_TRUE(waitFor([&] {
    const uint64_t c = quote_.connection();
    if (c == 0) return false;
    const auto subscriptions = quote_.session->subscriptions(c);
    const auto it = subscriptions.find(kMinuteTencent);
    return it != subscriptions.end() && (it->second & 0x100);
  }));
  QImage picture = shown();

  const auto& theme = JWTheme::currentTheme();
  const uitest::Rgb line = uitest::rgbOf(theme.chartMinutePriceLineColor());
  const uitest::Rgb grid = uitest::rgbOf(theme.chartGridColor());
  // The day's 331 minute slots share the graph's width, 09:30 the first.
  const auto columnOf = [&](uint32_t minuteTime) {
    const Rect graph = chart->viewRectFromFlipped(chart->graphRect());
    int64_t slot = (int64_t(minuteTime) - int64_t(hk(2026, 12, 16, 9, 30))) / 60;
    if (minuteTime > hk(2026, 12, 16, 12, 0)) slot -= 60;  // the lunch break has no slots
    return graph.minX() + (double(slot) + 0.5) * graph.width() / 331;
  };
  int linesChecked = 0;
  const auto checkPicture = [&](const char* when) {
    SCOPED_TRACE(when);
    const Rect graph = chart->viewRectFromFlipped(chart->graphRect());
    const Rect price = chart->viewRectFromFlipped(chart->minuteRect());
    // A grid line crosses the price area between its top and its bottom.
    int gridRows = 0;
    for (double y = price.minY() + 2; y < price.maxY() - 2; y += 0.5)
      gridRows += colourNear(picture, chart->convertPointToView({graph.midX() + 13, y}, nullptr), grid, 0, 6);
    EXPECT_GT(gridRows, 0) << "no grid line in the price area";
    // In each column of a minute the broker traded, the price line; the
    // newest minute's dot (4 points around it) covers the columns beside it.
    const auto day = tradedMinutes();
    ASSERT_GT(day.size(), 1u);
    const double newest = columnOf(day.back().time);
    size_t lineSeen = 0, columns = 0;
    for (const auto& minute : day) {
      const double x = columnOf(minute.time);
      if (chart->showPriceChangedDot() && std::fabs(x - newest) <= 4) continue;
      ++columns;
      bool seen = false;
      for (double y = price.minY(); y <= price.maxY() && !seen; y += 0.5)
        seen = colourNear(picture, chart->convertPointToView({x, y}, nullptr), line, 0, 50);
      lineSeen += seen;
    }
    linesChecked += columns > 0;
    EXPECT_EQ(lineSeen, columns) << "minutes traded: " << day.size();
  };

  // The market trades on, a minute at a time: each push moves the price
  // above and the newest minute, and is shown before the next.
  for (int i = 0; i < 16; ++i) {
    now_->fetch_add(60);
    JQAppData::shareInstance()->setServerTime(static_cast<uint32_t>(now_->load()));
    market_->step();
    const uint32_t price = market_->priceOf(kMinuteTencent);
    const auto traded = tradedMinutes();
    ASSERT_FALSE(traded.empty());
    const uint32_t minute = traded.back().time;
    ASSERT_TRUE(waitFor([&] { return tencent_->price() == price && chart->drawedNewestItemTime() == minute; }));
    picture = shown();
    if (i >= 1) checkPicture(("after push " + std::to_string(i + 1)).c_str());
    advance(0.25);
  }
  EXPECT_GE(linesChecked, 3) << "too few minutes beside the dot to see the line";
}

INSTANTIATE_TEST_SUITE_P(MarketHours, QuoteMinuteChartTest,
                         ::testing::Values(MarketHour{"CalendarMorning", true, 10, 0},
                                           MarketHour{"OpenAroundTheClock", false, 9, 35}),
                         [](const ::testing::TestParamInfo<MarketHour>& info) { return std::string(info.param.what); });

}  // namespace
