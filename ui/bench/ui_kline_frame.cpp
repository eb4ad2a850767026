// The K-line chart on the 320 × 568 screen at scale 2, with the volume and
// MACD panes under the MA or BOLL overlay: one frame drawn whole at 60, 200
// and 1,000 visible bars (aims: under 2 ms at 200 bars, under 8 ms at
// 1,000); one pan step over 10,000 bars without drawing; and, as the screen
// shows them (the kept picture brought up to date where asked), a pan of one
// bar (there and back, and one way only) and a push that changes the newest
// bar, also where the bars stand on whole points. Counters: square points redrawn
// (the screen is 181,760).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQKLineItem.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "ui/chart/JWQKlineRootView.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"

// After the chart helpers, whose names Qt's keyword macros would take.
#include "ui/bench/BenchApp.h"

namespace {

// Ten thousand trading days of one stock, shared by every run.
struct History {
  charttestui::Tables tables;
  std::shared_ptr<JQStock> stock;
  std::shared_ptr<JQChartData> data;

  History() {
    // A fresh data root: the indicator settings are the defaults.
    uibench::setUpEngine();
    stock = charttestui::cachedStock(700, "00700", 1, 320000, 321000);
    tables.addSessions(2, charttestui::weekdays(1985, 1, 7, 10000));
    data = charttestui::filledChartData(tables, 700, 2);
  }
};

History& history() {
  static History h;
  return h;
}

// A portrait K-line chart over the whole screen: volume and MACD panes.
std::shared_ptr<JWQKlineRootView> chart(uikit::Window& window, int overlay) {
  auto& h = history();
  auto view = std::make_shared<JWQKlineRootView>(uikit::Rect{0, 0, 320, 568}, false, false, 4);
  view->setStock(h.stock);
  view->setType(2);
  view->setChartData(h.data);
  view->setAryIndependentIndicator({1, 2});
  view->setMainViewIndicator(overlay);
  window.addSubview(view);
  return view;
}

void showBars(JWQKlineRootView& view, int32_t bars) {
  view.dataRangeItem()->updateRangeWithItemCount(bars, 0, 0, false);
  view.updateItemWidthWithType(2);
  view.updateDisplayWithDataRangeUpdated();
}

void redrawAll(JWQKlineRootView& view) {
  view.setNeedsDisplay(true);
  view.klineMainView()->setNeedsDisplay(true);
  for (const auto& pane : view.aryTechAnalyseIndicatorView()) pane->setNeedsDisplay(true);
}

void BM_KlineFrame(benchmark::State& state) {
  uibench::app();
  uikit::Screen::setBounds({320, 568});
  uikit::Window window(uikit::Screen::bounds());
  window.makeKeyAndVisible();
  auto view = chart(window, static_cast<int>(state.range(1)));
  showBars(*view, static_cast<int32_t>(state.range(0)));
  if (view->aryCachedVisibleItems().size() != static_cast<size_t>(state.range(0))) {
    state.SkipWithError("the range does not hold the bars asked for");
    return;
  }
  for (auto _ : state) {
    redrawAll(*view);
    uikit::Image frame = uikit::Window::screenImage(2);
    benchmark::DoNotOptimize(frame);
  }
  view->removeFromSuperview();
}
// Bars × overlay (9 MA, 10 BOLL).
BENCHMARK(BM_KlineFrame)->ArgsProduct({{60, 200, 1000}, {9, 10}})->Unit(benchmark::kMillisecond);

// One pitch towards older bars and back, with the cache, positions and
// value ranges the chart recomputes after each step (no drawing).
void BM_KlinePanStep(benchmark::State& state) {
  uibench::app();
  uikit::Screen::setBounds({320, 568});
  uikit::Window window(uikit::Screen::bounds());
  auto view = chart(window, 9);
  showBars(*view, 200);
  view->shiftDataRangeWithDirection(-1, 5000);
  int direction = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view->shiftDataRangeWithDirection(direction, 1));
    direction = -direction;
  }
  view->removeFromSuperview();
}
BENCHMARK(BM_KlinePanStep)->Unit(benchmark::kMicrosecond);

// A chart of `bars` bars on a shown 320x568 window, with the compositor
// that draws its screen at scale 2.
struct ShownChart {
  static uikit::Rect screen() {
    uibench::app();
    uikit::Screen::setBounds({320, 568});
    return uikit::Screen::bounds();
  }
  explicit ShownChart(int32_t bars) {
    window.makeKeyAndVisible();
    view = chart(window, 9);
    showBars(*view, bars);
  }
  ~ShownChart() { view->removeFromSuperview(); }
  ShownChart(const ShownChart&) = delete;
  ShownChart& operator=(const ShownChart&) = delete;

  uikit::Window window{screen()};
  std::shared_ptr<JWQKlineRootView> view;
  uikit::ScreenCompositor compositor{2};
};

// One bar towards older ones and back, each step shown as the screen shows it.
void BM_KlinePanFrame(benchmark::State& state) {
  ShownChart shown(static_cast<int32_t>(state.range(0)));
  shown.view->shiftDataRangeWithDirection(-1, 5000);
  shown.compositor.update();
  int direction = -1;
  double area = 0;
  for (auto _ : state) {
    shown.view->shiftDataRangeWithDirection(direction, 1);
    for (const auto& part : shown.compositor.update()) area += part.width() * part.height();
    direction = -direction;
  }
  state.counters["drawn_pt2_per_pan"] = area / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_KlinePanFrame)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// One bar towards older ones at every step, never back (as a long drag
// goes): no step shows what an earlier one showed. Back to the newest bars
// every 7,000 steps, untimed, to stay inside the history.
void BM_KlinePanOneWay(benchmark::State& state) {
  ShownChart shown(static_cast<int32_t>(state.range(0)));
  shown.compositor.update();
  int64_t steps = 0;
  for (auto _ : state) {
    if (++steps % 7000 == 0) {
      state.PauseTiming();
      shown.view->shiftDataRangeWithDirection(1, 7000);
      shown.compositor.update();
      state.ResumeTiming();
    }
    shown.view->shiftDataRangeWithDirection(-1, 1);
    benchmark::DoNotOptimize(shown.compositor.update());
  }
}
BENCHMARK(BM_KlinePanOneWay)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// A pan towards older bars, one bar a step, where the bars stand on whole
// points: 140 bars 2 points apart, 70 bars 4 apart (at 200 and 1,000 bars,
// 1.4 and 0.28 points apart, every step draws everything: see
// JWQKlineRootView::redrawPanned). Steps that keep every pane's scale move
// the picture and redraw the strip that came in. Counters: square points
// redrawn, and the share of steps that drew the whole screen.
void BM_KlinePanDrag(benchmark::State& state) {
  ShownChart shown(static_cast<int32_t>(state.range(0)));
  const auto step = static_cast<int32_t>(state.range(1));
  shown.compositor.update();
  const uikit::Rect screen = uikit::Screen::bounds();
  int64_t steps = 0, whole = 0;
  double area = 0;
  for (auto _ : state) {
    if (++steps % (7000 / step) == 0) {
      state.PauseTiming();
      shown.view->shiftDataRangeWithDirection(1, 7000);
      shown.compositor.update();
      state.ResumeTiming();
    }
    shown.view->shiftDataRangeWithDirection(-1, step);
    for (const auto& part : shown.compositor.update()) {
      area += part.width() * part.height();
      if (part == screen) ++whole;
    }
  }
  const double n = double(std::max<int64_t>(1, state.iterations()));
  state.counters["drawn_pt2_per_pan"] = area / n;
  state.counters["whole_share"] = double(whole) / n;
}
BENCHMARK(BM_KlinePanDrag)->Args({140, 1})->Args({70, 1})->Unit(benchmark::kMillisecond);

// The newest bar's close moves as pushes bring it, within the day's range.
void BM_KlinePush(benchmark::State& state) {
  uibench::app();
  uikit::Screen::setBounds({320, 568});
  uikit::Window window(uikit::Screen::bounds());
  window.makeKeyAndVisible();
  auto view = chart(window, 9);
  showBars(*view, static_cast<int32_t>(state.range(0)));
  uikit::ScreenCompositor compositor(2);
  compositor.update();
  auto& last = *history().data->aryDataSections().back();
  const auto bar = std::dynamic_pointer_cast<JQKLineItem>(last.aryItems().back());
  if (!bar) {
    state.SkipWithError("the newest item is not a bar");
    return;
  }
  const uint32_t low = bar->lowestPrice(), high = bar->highestPrice();
  uint32_t step = 0;
  double area = 0;
  for (auto _ : state) {
    const auto before = bar->price();
    bar->setPrice(low + (high - low) * (step++ % 7) / 7);
    // As the chart data reports a merged push.
    last.setSubscribedUpdatedLastOldItem(bar);
    last.setSubscribedDataUpdateRange({static_cast<uint32_t>(last.aryItems().size() - 1), 1});
    view->didFetchSubscribeChartData();
    benchmark::DoNotOptimize(before);
    for (const auto& part : compositor.update()) area += part.width() * part.height();
  }
  state.counters["drawn_pt2_per_push"] = area / double(std::max<int64_t>(1, state.iterations()));
  view->removeFromSuperview();
}
BENCHMARK(BM_KlinePush)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
