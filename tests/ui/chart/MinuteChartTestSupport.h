#pragma once

// Helpers of the minute-chart tests: chart data shaped as a fetch leaves it
// (minutes still to come are minute items of the future type, averages run
// with the prices), an index day without volume, a day before its open,
// minute views set up as the widget sets them, and pictures for review.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQMinuteItem.h"
#include "tests/support/TestHome.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "ui/chart/JWQMinuteView.h"
#include "ui/uikit/View.h"

namespace minutetest {

// Placeholders of times to come become minute items of the future type, as
// the fetch lays them out; prices run on, averages follow the prices.
inline void asFetched(JQChartData& data) {
  for (auto& section : data.aryDataSections()) {
    if (!section) continue;
    double sum = 0;
    size_t count = 0;
    for (auto& item : section->aryItems()) {
      if (item->itemType() == JQChartDataItemTypeFuture) {
        auto future = std::make_shared<JQMinuteItem>();
        future->setTime(item->time());
        future->setItemType(JQChartDataItemTypeFuture);
        item = future;
        continue;
      }
      if (auto* minute = dynamic_cast<JQMinuteItem*>(item.get())) {
        sum += minute->price();
        ++count;
        minute->setAverage(static_cast<uint32_t>(sum / double(count)));
      }
    }
  }
  data.setDataVersion(data.dataVersion() + 1);
}

// An index day: prices, no volume.
inline void withoutVolume(JQChartData& data) {
  for (auto& section : data.aryDataSections())
    for (auto& item : section->aryItems())
      if (auto* minute = dynamic_cast<JQMinuteItem*>(item.get())) minute->setVolume(0);
  data.setDataVersion(data.dataVersion() + 1);
}

// Minute chart data of `days` Hong Kong days from 1 March 2021, the last
// one with `futureSlots` minutes still to come.
inline std::shared_ptr<JQChartData> minuteData(charttestui::Tables& tables, uint64_t stockID, int chartType,
                                               int days, uint32_t base = 320000, size_t futureSlots = 0) {
  tables.addSessions(1, charttestui::weekdays(2021, 3, 1, days));
  auto data = charttestui::filledChartData(tables, stockID, chartType, base, futureSlots);
  asFetched(*data);
  return data;
}

// As the widget sets a minute view up for a stock and type.
inline std::shared_ptr<JWQMinuteView> minuteView(const uikit::Rect& frame, const std::shared_ptr<JQStock>& stock,
                                                 int chartType, const std::shared_ptr<JQChartData>& data,
                                                 bool hasHeader = false, int kind = 4) {
  auto view = std::make_shared<JWQMinuteView>(frame, hasHeader, kind);
  view->clearCurrentState();
  view->setStock(stock);
  view->setType(chartType);
  view->setShowCrossInfoDetailWindow(true);
  view->setChartData(data);
  return view;
}

// The view over a white host at scale 2, written under `folder` for review.
inline uikit::Image render(const std::shared_ptr<uikit::View>& view, const std::filesystem::path& folder,
                           const std::string& name) {
  auto host = std::make_shared<uikit::View>(uikit::Rect{0, 0, view->frame().maxX(), view->frame().maxY()});
  host->setBackgroundColor(uikit::Color::whiteColor());
  host->addSubview(view);
  host->layoutIfNeeded();
  auto image = host->snapshotImage(2, true);
  if (!folder.empty()) image.writePng((folder / (name + ".png")).string());
  view->removeFromSuperview();
  return image;
}

}  // namespace minutetest
