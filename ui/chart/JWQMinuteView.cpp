#include "ui/chart/JWQMinuteView.h"

#include <algorithm>
#include <cmath>

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Localization.h"

using uikit::Rect;

JWQMinuteView::JWQMinuteView(const Rect& frame, bool hasHeader, int crossLineInfoType)
    : JWQChartContentView(frame, crossLineInfoType) {
  setItemDisplayWidth(1);
  setItemGap(0);
  setItemWidth(1);
  setIsPriceRectOnLeft(true);
  setGraphMarginLeft(40);
  setGraphMarginRight(40);
  // The percent column needs room: none for the multiple view or a narrow chart.
  hasPricePercentLabel_ = crossLineInfoType != 1 && frame.width() >= 3 * (40 + 40);
  if (!hasPricePercentLabel_) setGraphMarginRight(0);
  setOpaque(false);
  if (hasHeader) {
    const auto& theme = JWTheme::currentTheme();
    headerView_ = JWQChartIndicatorHeaderView::withParentViewBounds(bounds());
    headerView_->setAutoresizingMask(uikit::AutoresizingFlexibleWidth);
    headerView_->setTitle1(uikit::localized("分时走势"));
    headerView_->setTitle2(uikit::localized("均线"));
    headerView_->setTitle1Color(theme.chartMinutePriceLineColor0());
    headerView_->setTitle2Color(theme.chartMinuteAveragePriceLineColor0());
    headerView_->updateHeaderLayout();
    headerView_->setHasZoomButton(true);
    headerView_->setHasInfoButton(false);
    headerView_->setDelegate(this);
    headerView_->setHasQuoteStatusLabel(true);
    addSubview(headerView_);
  }
}

JWQMinuteView::~JWQMinuteView() {
  if (headerView_) headerView_->setDelegate(nullptr);
  JWQChartContentView::willBeRemoveFromSuperView();
}

// ---- geometry (flipped space) ----

Rect JWQMinuteView::chartRect() const {
  Rect r = bounds();
  r.origin = {0, 0};
  if (headerView_) r.size.height -= headerView_->frame().height();
  return r;
}

Rect JWQMinuteView::graphRect() const {
  const Rect c = chartRect();
  return {c.x() + graphMarginLeft(), c.y() + kTimelineHeight, c.width() - graphMarginLeft() - graphMarginRight(),
          c.height() - kTimelineHeight};
}

Rect JWQMinuteView::timelineRect() const {
  const Rect g = graphRect();
  return {g.x(), std::max(0.0, g.y() - kTimelineHeight), g.width(), kTimelineHeight};
}

Rect JWQMinuteView::blankRectAtIndex(int index) const {
  const Rect t = timelineRect();
  switch (index) {
    case 2:
      if (graphMarginRight() > 0) return {t.maxX(), t.y(), bounds().maxX() - t.maxX(), t.height()};
      break;
    case 1:
      if (graphMarginLeft() > 0) return {0, t.y(), graphMarginLeft(), t.height()};
      break;
    case 0:
      if (hasPricePercentLabel_) {
        // Beside the volume area, on the side opposite the prices.
        const Rect g = graphRect();
        const double priceHeight = std::trunc(0.75 * g.height());
        const Rect volume{g.x(), g.y(), g.width(), g.height() - priceHeight};
        if (isPriceRectOnLeft()) return {volume.maxX(), volume.y(), graphMarginRight(), volume.height()};
        return {std::max(0.0, volume.x() - graphMarginLeft()), volume.y(), graphMarginLeft(), volume.height()};
      }
      break;
    default:
      break;
  }
  return {};
}

Rect JWQMinuteView::crossInfoDrawRect() const {
  Rect r = chartRect();
  if (showInfoMine()) r.size.height -= 12;
  return r;
}

// ---- type, data and range ----

void JWQMinuteView::setType(int type) {
  JWQChartContentView::setType(type);
  currentDisplayDayCount_ = type == 1 ? 1 : kMaxDayCount;
}

void JWQMinuteView::setChartData(const std::shared_ptr<JQChartData>& chartData) {
  JWQChartContentView::setChartData(chartData);
  loadChartDataSectionRangeItem();
  fetchChartDataOrDisplay();
}

void JWQMinuteView::loadChartDataSectionRangeItem() {
  // Every new chart data starts at the latest days; no saved range.
  setDataRangeItem(chartData() ? std::make_shared<JQChartDataSectionRangeItem>(chartData()) : nullptr);
  updateDataRangeItemWithCurrentDisplayDayCount();
}

void JWQMinuteView::updateDataRangeItemWithCurrentDisplayDayCount() {
  if (currentDisplayDayCount_ < 1 || currentDisplayDayCount_ > kMaxDayCount) currentDisplayDayCount_ = 1;
  const auto& data = chartData();
  const auto& range = dataRangeItem();
  if (data && range) {
    const auto& sections = data->aryDataSections();
    if (currentDisplayDayCount_ >= 2)
      currentDisplayDayCount_ = std::max(1, std::min(currentDisplayDayCount_, static_cast<int>(sections.size())));
    int64_t count = 0;
    uint32_t end = 0;
    int taken = 0;
    for (auto it = sections.rbegin(); it != sections.rend() && taken < currentDisplayDayCount_; ++it, ++taken) {
      if (!*it) continue;
      if (taken == 0) end = (*it)->endTime();
      count += static_cast<int64_t>((*it)->aryItems().size());
    }
    range->updateRangeWithItemCount(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), 0, end, false);
  }
  updateItemWidthWithCurrentItemCount();
  updateDisplayXPosition();
}

void JWQMinuteView::updateItemWidthWithCurrentItemCount() {
  const int32_t n = dataRangeItem() ? dataRangeItem()->sectionRangeItemCount() : 0;
  if (n < 1) {
    if (itemGap() > 1) setItemGap(0);
    setItemDisplayWidth(itemWidth());
    return;
  }
  const auto width = chartnum::divide(graphRect().width(), n);
  if (!width || !(*width > 0)) return;
  setItemWidth(*width);
  if (*width > 1) {
    double display = *width - 1;
    if (display < 1) display = *width;
    // An odd whole width gives a bar a middle pixel.
    if (chartnum::truncateOr<int64_t>(display, 1) % 2 == 0) display -= 1;
    setItemDisplayWidth(display);
    setItemGap(std::max(0.0, *width - display));
  } else {
    setItemDisplayWidth(*width);
    setItemGap(0);
  }
}

void JWQMinuteView::updateWithTypeChanged() {
  updateDataRangeItemWithCurrentDisplayDayCount();
  updateCachedVisibleItemsIfNeeded();
  updateDrawingParameters();
  fetchChartDataOrDisplay();
}

void JWQMinuteView::updateWithDisplayHistoryMinuteTimeChanged() {
  endChartCrossInfoSession();
  updateWithTypeChanged();
}

void JWQMinuteView::didFetchSubscribeChartData() {
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
  updateDrawingParameters();
  setNeedsDisplay(true);
}

void JWQMinuteView::setFrame(const Rect& frame) {
  JWQChartContentView::setFrame(frame);
  updateItemWidthWithCurrentItemCount();
  updateDisplayXPosition();
  updateDrawingParameters();
  setNeedsDisplay(true);
}
