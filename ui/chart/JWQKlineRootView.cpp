#include "ui/chart/JWQKlineRootView.h"

#include <algorithm>

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWTheme.h"

using uikit::Rect;

namespace {
bool isPaneType(int type) { return type >= 1 && type <= 8; }
}  // namespace

JWQKlineRootView::JWQKlineRootView(const Rect& frame, bool, bool hasIndicatorBar, int crossLineInfoType)
    : JWQChartContentView(frame, crossLineInfoType), hasIndicatorBar_(hasIndicatorBar) {
  setItemDisplayWidth(5);
  setItemWidth(6);
  setItemGap(2);
  setIsPriceRectOnLeft(true);
  setGraphMarginLeft(40);
  setGraphMarginRight(0);
  if (crossLineInfoType != 3) toggleIndicatorType(1);
}

// ---- indicators ----

void JWQKlineRootView::setMainViewIndicator(int type) {
  if (type != 0 && !isMainChartIndicatorType(type)) return;
  mainViewIndicator_ = type;
}

void JWQKlineRootView::toggleIndicatorType(int type) {
  if (type == 0) return;
  if (isMainChartIndicatorType(type)) {
    setMainViewIndicator(mainViewIndicator_ != type ? type : 0);
  } else if (isPaneType(type)) {
    auto& panes = aryIndependentIndicator_;
    const auto it = std::find(panes.begin(), panes.end(), type);
    if (it != panes.end()) {
      panes.erase(it);
    } else {
      // A new pane goes to the bottom; a fourth one drops the topmost.
      if (panes.size() >= kMaxIndicatorPanes) panes.erase(panes.begin());
      panes.push_back(type);
    }
  } else {
    return;
  }
  if (auto* delegate = chartDelegate()) delegate->indicatorDidChangedState();
  setNeedsDisplay(true);
}

void JWQKlineRootView::setAryIndependentIndicator(const std::vector<int>& types) {
  const auto current = aryIndependentIndicator_;
  for (int t : current) toggleIndicatorType(t);
  for (int t : types) toggleIndicatorType(t);
}

// ---- geometry (flipped space) ----

Rect JWQKlineRootView::chartRect() const { return {0, 0, bounds().width(), bounds().height()}; }

Rect JWQKlineRootView::graphRect() const {
  const double W = bounds().width(), H = bounds().height();
  return {graphMarginLeft(), kTimelineHeight, W - graphMarginLeft() - graphMarginRight(),
          H - kTimelineHeight - (hasIndicatorBar_ ? kTimelineHeight : 0)};
}

Rect JWQKlineRootView::timelineRect() const {
  const Rect g = graphRect();
  return {g.x(), chartRect().minY(), g.width(), kTimelineHeight};
}

Rect JWQKlineRootView::crossInfoDrawRect() const {
  Rect r = chartRect();
  if (hasIndicatorBar_) r.size.height -= 14;
  if (showInfoMine()) r.size.height -= 12;
  return r;
}

void JWQKlineRootView::drawInContext(uikit::GraphicsContext& context) {
  if (!aryCachedVisibleItems().empty()) {
    context.setFillColor(JWTheme::currentTheme().chartViewDefaultBGColor());
    context.fillRect(chartRect());
  }
  JWQChartContentView::drawInContext(context);
}

// ---- range ----

void JWQKlineRootView::setChartData(const std::shared_ptr<JQChartData>& chartData) {
  JWQChartContentView::setChartData(chartData);
  loadChartDataSectionRangeItem();
  fetchChartDataOrDisplay();
}

void JWQKlineRootView::loadChartDataSectionRangeItem() {
  const auto& data = chartData();
  if (!data) {
    setDataRangeItem(nullptr);
    return;
  }
  auto& saved = dicCachedChartDataRangeItem();
  const auto it = saved.find(type());
  if (it != saved.end() && it->second) {
    // The range this stock showed before in this type.
    auto range = it->second;
    range->setChartData(data);
    if (range->itemWidth() > 0) {
      setItemWidth(range->itemWidth());
      setItemDisplayWidth(range->itemDisplayWidth());
      setItemGap(range->itemGap());
    }
    if (range->isSectionIndexValid()) {
      setDataRangeItem(range);
      updateDisplayXPosition();
      return;
    }
  }
  auto range = std::make_shared<JQChartDataSectionRangeItem>(data);
  const int32_t fitting = chartnum::saturate<int32_t>(chartnum::divideOr(graphRect().width(), itemWidth(), 0));
  range->updateRangeWithItemCount(std::max(0, fitting), 0, 0, false);
  setDataRangeItem(range);
  updateDisplayXPosition();
}

void JWQKlineRootView::saveChartDataSectionRangeItem() {
  const auto& range = dataRangeItem();
  if (!range || !stock()) return;
  range->setItemWidth(itemWidth());
  range->setItemDisplayWidth(itemDisplayWidth());
  range->setItemGap(itemGap());
  dicCachedChartDataRangeItem()[type()] = range;
}

void JWQKlineRootView::didFetchSubscribeChartData() {
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
  setNeedsDisplay(true);
}
