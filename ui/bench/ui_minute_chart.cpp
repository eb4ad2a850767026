// The minute chart on the 320 x 568 screen at scale 2: one frame of a full
// day and of five days (the chart filling the screen, drawn whole), and one
// pushed minute as the chart-data controller hands it over (merged into the
// day, the view told) and as the screen then shows it: the kept picture
// brought up to date where the push asked for it. Aims: under 2 ms a frame,
// under 0.5 ms a push. Counter of the push: square points redrawn (the
// screen is 181,760).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/chart/JQSubscribedMinuteItem.h"
#include "engine/core/JQAppData.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"
#include "tests/ui/chart/MinuteChartTestSupport.h"
#include "ui/chart/JWQMinuteView.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"

// After the helpers, whose code names variables as Qt's keywords.
#include "ui/bench/BenchApp.h"

namespace {

void setUp() {
  uibench::setUpEngine();
  uikit::Screen::setBounds({320, 568});
}

// A minute view over the whole screen, of `days` days with the last one
// `futureSlots` minutes short of its close.
struct Chart {
  Chart(int days, size_t futureSlots) : window(uikit::Screen::bounds()) {
    JQAppData::shareInstance()->setServerTime(charttestui::hk(2021, 3, 5, 14, 0));
    stock = charttestui::cachedStock(9'100'000'000ull + static_cast<uint64_t>(days), "00700", 1, 320'000, 324'000);
    data = minutetest::minuteData(tables, stock->ID(), days == 1 ? 1 : 11, days, 320'000, futureSlots);
    view = minutetest::minuteView({0, 0, 320, 568}, stock, days == 1 ? 1 : 11, data, true);
    window.makeKeyAndVisible();
    window.addSubview(view);
  }
  ~Chart() {
    view->removeFromSuperview();
    JQAppData::shareInstance()->setServerTime(std::nullopt);
  }

  charttestui::Tables tables;
  uikit::Window window;
  std::shared_ptr<JQStock> stock;
  std::shared_ptr<JQChartData> data;
  std::shared_ptr<JWQMinuteView> view;
};

void BM_MinuteFrame(benchmark::State& state) {
  setUp();
  const int days = static_cast<int>(state.range(0));
  Chart chart(days, 0);
  if (chart.view->currentDisplayDayCount() != days) {
    state.SkipWithError("the chart does not show the days asked for");
    return;
  }
  for (auto _ : state) {
    uikit::Image frame = uikit::Window::screenImage(2);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["items"] = benchmark::Counter(static_cast<double>(chart.view->aryCachedVisibleItems().size()));
}

// Pushes walk through the afternoon still to come: each one a new minute or
// a changed price of the newest minute, then the frame is drawn again.
void BM_MinutePush(benchmark::State& state) {
  setUp();
  constexpr size_t kToCome = 120;
  Chart chart(1, kToCome);
  auto& day = *chart.data->aryDataSections().back();
  const size_t first = day.aryItems().size() - kToCome;
  size_t step = 0;
  uikit::ScreenCompositor compositor(2);
  compositor.update();
  double area = 0;
  for (auto _ : state) {
    const size_t slot = first + (step / 2) % kToCome;
    if (slot == first && step % 2 == 0 && step > 0) {
      state.PauseTiming();
      chart.view->removeFromSuperview();
      chart.data = minutetest::minuteData(chart.tables, chart.stock->ID(), 1, 1, 320'000, kToCome);
      chart.view->setChartData(chart.data);
      chart.window.addSubview(chart.view);
      compositor.update();
      state.ResumeTiming();
    }
    auto& section = *chart.data->aryDataSections().back();
    auto minute = std::make_shared<JQSubscribedMinuteItem>();
    minute->setTimeType(JQSubscribedChartItemTypeNow);
    minute->setTime(section.aryItems()[slot]->time());
    const uint32_t price = 321'000 + static_cast<uint32_t>(step % 7) * 20;
    minute->setPrice(price);
    minute->setVolume(1'000 + step % 13);
    minute->setValidVolume(1'000 + step % 13);
    minute->setTurnover(price);
    minute->setValidTurnover(price);
    section.updateWithSubscribedItems({minute});
    chart.view->didFetchSubscribeChartData();
    section.setSubscribedUpdatedLastOldItem(nullptr);
    section.setSubscribedDataUpdateRange({});
    for (const auto& part : compositor.update()) area += part.width() * part.height();
    ++step;
  }
  state.counters["drawn_pt2_per_push"] = area / double(std::max<int64_t>(1, state.iterations()));
}

}  // namespace

// One day and five days.
BENCHMARK(BM_MinuteFrame)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinutePush)->Unit(benchmark::kMillisecond);
