/*
 * Draws the minute-by-minute price line, its average line and the volume bars of one or several
 * trading days, with axis labels, a short-lived price dot and the values under the cross-hair. The
 * day count picks a range of items, the range gives the item width and centres, and
 * updateDrawingParameters() turns visible items and extremes into the grid and scales that
 * drawing, labels and cross-hair read. They must be refreshed in that order. Geometry is in
 * flipped space, with y growing upwards, and is converted for labels and redraw rectangles. Live
 * pushes redraw the changed columns alone when the scales stay put.
 */
#include "ui/chart/JWQMinuteView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <fmt/format.h>

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQChartCommon.h"
#include "ui/chart/JWQCrossInfoView.h"
#include "ui/chart/JWQCrossInfoWindow.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Localization.h"

using uikit::Point;
using uikit::Rect;

namespace {

constexpr uint64_t kNoTradeVolume = 8888;  // the volume scale before the open
constexpr double kValueBoxHeight = 18;
constexpr double kLabelHeight = 10;

// The price the trade engine steps by at `price`, in hundred-thousandths.
int32_t tradeTick(const std::shared_ptr<JQStock>& stock, uint32_t price) {
  // Steps of a few thousandths: they fit an int32 of five-zero units.
  return static_cast<int32_t>(JQHOrder::priceStepForStock(stock, JQThousandths(price), true).count());
}

// Stock and item prices are held in thousandths, so 12345 gives "12.345".
std::string priceText(double thousandths) { return fmt::format("{:.3f}", thousandths / 1000.0); }

// Strokes the line through `points` in runs of a few segments: the painter
// widens a long zigzag into one outline whose filling costs far more than
// that of its pieces.
void strokePolyline(uikit::GraphicsContext& context, const std::vector<Point>& points) {
  constexpr size_t kRun = 16;
  // Neighbouring runs share a point, which keeps the line unbroken: 20 points give one run from 0
  // to 16 and another from 16 to 19. Fewer than two points draw nothing.
  for (size_t start = 0; start + 1 < points.size(); start += kRun) {
    uikit::Path path;
    path.moveTo(points[start]);
    for (size_t i = start + 1; i < points.size() && i <= start + kRun; ++i) path.lineTo(points[i]);
    context.strokePath(path);
  }
}

}  // namespace

// Both side margins start at 40 points, and the right one holds the percent column. That column
// needs a frame of at least 3 * 80 = 240 points and a crossLineInfoType other than 1; otherwise
// the graph takes over the right margin. The header is optional, so the geometry methods test
// headerView_ before using it.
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
  // The timer's callback captures this, so it must not fire once the view is gone.
  priceChangedUpdateTimer_.cancel();
  // The header was given this view as its delegate and may be held elsewhere too; clearing the
  // pointer keeps it from calling a destroyed view.
  if (headerView_) headerView_->setDelegate(nullptr);
  JWQChartContentView::willBeRemoveFromSuperView();
}

// ---- geometry (flipped space) ----

Rect JWQMinuteView::chartRect() const {
  Rect r = bounds();
  r.origin = {0, 0};
  // With y growing upwards the header takes the high end, so the height shrinks while the origin
  // stays at 0.
  if (headerView_) r.size.height -= headerView_->frame().height();
  return r;
}

// The timeline strip lies at the low end of the chart, so the graph starts kTimelineHeight above
// it and loses that height.
Rect JWQMinuteView::graphRect() const {
  const Rect c = chartRect();
  return {c.x() + graphMarginLeft(), c.y() + kTimelineHeight, c.width() - graphMarginLeft() - graphMarginRight(),
          c.height() - kTimelineHeight};
}

// The upper three quarters of the graph, cut to whole points so that grid lines fall on pixels. A
// graph from y 15 with height 201 gives a height of trunc(150.75) = 150 and a start at 15 + 201 -
// 150 = 66.
Rect JWQMinuteView::minuteRect() const {
  const Rect g = graphRect();
  const double height = std::trunc(0.75 * g.height());
  return {g.x(), std::trunc(g.y() + g.height() - height), g.width(), height};
}

// Takes what minuteRect() leaves, including the part lost to truncation: of a graph 201 high with
// 150 for prices, 51 remain.
Rect JWQMinuteView::volumeRect() const {
  const Rect g = graphRect();
  return {g.x(), g.y(), g.width(), g.height() - minuteRect().height()};
}

Rect JWQMinuteView::timelineRect() const {
  const Rect g = graphRect();
  return {g.x(), std::max(0.0, g.y() - kTimelineHeight), g.width(), kTimelineHeight};
}

Rect JWQMinuteView::labelRectOfType(int type) const {
  const Rect beside = type == kVolumeLabels ? volumeRect() : minuteRect();
  // Comparing the two booleans puts price and volume labels on the price side and any other type
  // on the opposite one, whichever side the prices are on.
  const bool onLeft = (type == kPriceLabels || type == kVolumeLabels) == isPriceRectOnLeft();
  const double width = onLeft ? graphMarginLeft() : graphMarginRight();
  // A column without a margin has no room, and the empty rectangle says so. The negated test also
  // catches a NaN width.
  if (!(width > 0)) return {};
  if (onLeft) return {std::max(0.0, beside.x() - width), beside.y(), width, beside.height()};
  return {beside.x() + beside.width(), beside.y(), width, beside.height()};
}

Rect JWQMinuteView::infoMineRect() const {
  const Rect g = graphRect();
  return {g.x(), g.y() + g.height() - 12, g.width(), 12};
}

// Areas beside the graph that hold no labels: 2 and 1 are the right and left ends of the timeline
// row, 0 is the part of the percent column next to the volume bars. An unknown index, or a margin
// that is not there, gives an empty rectangle.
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
        const Rect volume = volumeRect();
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
  // The 12 points are the strip infoMineRect() takes at the top of the graph, so the cross-hair
  // area gives them up while that strip shows.
  if (showInfoMine()) r.size.height -= 12;
  return r;
}

Rect JWQMinuteView::graphRectInView() const { return viewRectFromFlipped(graphRect()); }

// Covers the columns of the visible items first to last, for a partial redraw. Indexes past the
// end are pulled back to the last centre, and a last below first is raised to first. Without
// centres the whole graph is returned, so a caller never redraws too little.
Rect JWQMinuteView::graphColumnsInView(size_t first, size_t last) const {
  const Rect graph = graphRectInView();
  const auto& centers = aryItemCenterX();
  if (centers.empty()) return graph;
  first = std::min(first, centers.size() - 1);
  last = std::min(std::max(first, last), centers.size() - 1);
  // A line point stands up to a point and a half left of its centre, the
  // fill's edge a point right of the last one, and the points between are
  // thinned to a point apart; the dot reaches 4 points around its centre.
  const double left = graph.minX() + centers[first] - kColumnMargin;
  const double right = graph.minX() + centers[last] + kColumnMargin;
  return Rect{left, graph.minY(), right - left, graph.height()}.intersection(graph);
}

// Must enclose the ellipse drawn in drawPlot(). With a width of 7, h is 3: around x 100 the dot
// spans 96 to 103 and this rectangle 95 to 104.
Rect JWQMinuteView::priceDotRectInView() const {
  const double side = std::trunc(priceChangedDotWidth_);
  const double h = std::trunc(priceChangedDotWidth_ / 2);
  // A point more around for the smoothing of its edge.
  return viewRectFromFlipped({priceChangedDotPoint_.x - h - 2, priceChangedDotPoint_.y - h - 2, side + 2, side + 2});
}

// ---- type, data and range ----

void JWQMinuteView::setType(int type) {
  JWQChartContentView::setType(type);
  // This is a wish rather than the final count: updateDataRangeItemWithCurrentDisplayDayCount()
  // lowers it to the days the data holds.
  currentDisplayDayCount_ = type == 1 ? 1 : kMaxDayCount;
  // The dot was placed with the former scales, so it is dropped along with the timer that would
  // have hidden it.
  priceChangedUpdateTimer_.cancel();
  showPriceChangedDot_ = false;
}

// The base class must take the data first, because the range is then built from chartData().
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

// Turns the day count into a window of items: it adds up the items of the sections to show, notes
// the time of the last one and hands both to the range. Live mode counts back from the newest
// section, history mode from the newest one that ends before the chosen day is over. Item width
// and centres are then recomputed, as they depend on the new item count.
void JWQMinuteView::updateDataRangeItemWithCurrentDisplayDayCount() {
  // Nine or more (a wide pinch) falls back to one day, as does nothing.
  if (currentDisplayDayCount_ < 1 || currentDisplayDayCount_ > kMaxDayCount) currentDisplayDayCount_ = 1;
  const auto& data = chartData();
  const auto& range = dataRangeItem();
  if (data && range) {
    const auto& sections = data->aryDataSections();
    // The last second of the history day.
    const uint64_t dayEnd = static_cast<uint64_t>(displayHistoryMinuteTime_) + 86399;
    // Two or more days are cut down to the sections at hand. A single day needs no cut, because a
    // missing section leads to a count of 0 further down.
    if (currentDisplayDayCount_ >= 2) {
      int available = static_cast<int>(std::min<size_t>(sections.size(), INT_MAX));
      if (isHistoryMinute_) {
        available = 0;
        // Relies on the sections being in ascending time: the first one that reaches the end of
        // the history day stops the count.
        for (const auto& s : sections) {
          if (!s || s->endTime() >= dayEnd) break;
          ++available;
        }
      }
      // Never below one day, even when no section qualifies; the item count then decides whether
      // the window is empty.
      currentDisplayDayCount_ = std::max(1, std::min(currentDisplayDayCount_, available));
    }
    int64_t count = 0;
    uint32_t end = 0;
    if (!isHistoryMinute_) {
      int taken = 0;
      // The loop header counts each step, so a null section uses up one of the days although it
      // adds no items.
      for (auto it = sections.rbegin(); it != sections.rend() && taken < currentDisplayDayCount_; ++it, ++taken) {
        if (!*it) continue;
        if (taken == 0) end = (*it)->endTime();
        count += static_cast<int64_t>((*it)->aryItems().size());
      }
    } else {
      // Cleared before the search, so that the section of an earlier day does not linger when none
      // matches: lastClosePrice() takes the history day's close from this index.
      currentDisplayCDSIndex_ = kNoItem;
      // The data covers the history day when its very first item is no later than the end of that
      // day. A missing or empty first section counts as not covered.
      const bool dayInData = !sections.empty() && sections.front() && !sections.front()->aryItems().empty() &&
                             sections.front()->aryItems().front() &&
                             sections.front()->aryItems().front()->time() <= dayEnd;
      if (dayInData) {
        uint64_t limit = dayEnd;
        int taken = 0;
        // The index is tested before it is lowered, so the unsigned value stays valid inside the
        // loop. With sections for Monday to Thursday, Wednesday as history day and two days
        // wanted, Thursday is skipped, Wednesday sets the end and the index, and Tuesday adds its
        // items.
        for (size_t i = sections.size(); i-- > 0 && taken < currentDisplayDayCount_;) {
          const auto& s = sections[i];
          if (!s || s->aryItems().empty() || !s->aryItems().back()) continue;
          const uint32_t last = s->aryItems().back()->time();
          // The limit is first the end of the history day and then the last item of the section
          // chosen, so a section that ends at the same time is not counted twice.
          if (last >= limit) continue;
          if (taken == 0) {
            end = last;
            currentDisplayCDSIndex_ = static_cast<int32_t>(std::min<size_t>(i, INT32_MAX));
            limit = last;
          }
          count += static_cast<int64_t>(s->aryItems().size());
          ++taken;
        }
      } else {
        // The day lies before the data: nothing to show.
        end = displayHistoryMinuteTime_;
      }
    }
    if (count < 1) {
      // No items to show: a window of nothing (the range keeps an old one).
      setDataRangeItem(std::make_shared<JQChartDataSectionRangeItem>(data));
    } else {
      range->updateRangeWithItemCount(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), 0, end, false);
    }
  }
  // The order matters: the x positions are laid out from the item width, which follows from the
  // new item count.
  updateItemWidthWithCurrentItemCount();
  updateDisplayXPosition();
}

// Spreads the items over the full graph width, so there is no scrolling remainder: the width of
// one item is the graph width divided by the item count, split into a drawn part and a gap.
void JWQMinuteView::updateItemWidthWithCurrentItemCount() {
  const int32_t n = dataRangeItem() ? dataRangeItem()->sectionRangeItemCount() : 0;
  if (n < 1) {
    // With no items the former width is kept, and a gap of more than one point is dropped.
    if (itemGap() > 1) setItemGap(0);
    setItemDisplayWidth(itemWidth());
    return;
  }
  const auto width = chartnum::divide(graphRect().width(), n);
  if (!width || !(*width > 0)) {
    // No room for the items: nothing is placed.
    setItemWidth(0);
    setItemDisplayWidth(0);
    setItemGap(0);
    return;
  }
  setItemWidth(*width);
  if (*width > 1) {
    // One point is set aside as the gap, and an even drawn width then loses another. A width of 5
    // gives 4, which is even, so 3 with a gap of 2; a width of 2 gives 1 with a gap of 1.
    double display = *width - 1;
    // Between 1 and 2 there is no room for a gap: at 1.5 the drawn part would be 0.5, so the item
    // keeps its full 1.5 and the gap is 0.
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

// Each step feeds the next: the range decides which items are cached as visible, and the scales
// are computed from those items.
void JWQMinuteView::updateWithTypeChanged() {
  updateDataRangeItemWithCurrentDisplayDayCount();
  updateCachedVisibleItemsIfNeeded();
  updateDrawingParameters();
  fetchChartDataOrDisplay();
}

void JWQMinuteView::updateWithDisplayHistoryMinuteTimeChanged() {
  // Ended before the window moves, since the minute under the cross-hair may not be in the new
  // one.
  endChartCrossInfoSession();
  updateWithTypeChanged();
}

// A new width changes the item width and with it the centres, and a new height changes the grid,
// so all three are rebuilt before the redraw.
void JWQMinuteView::setFrame(const Rect& frame) {
  JWQChartContentView::setFrame(frame);
  updateItemWidthWithCurrentItemCount();
  updateDisplayXPosition();
  updateDrawingParameters();
  setNeedsDisplay(true);
}

// ---- days shown ----

bool JWQMinuteView::zoomWithDayCount(int dayCount) {
  const int sections = chartData() ? static_cast<int>(std::min<size_t>(chartData()->aryDataSections().size(), INT_MAX)) : 0;
  // The upper bound is applied first, so that without sections the result is still 1 rather than
  // 0.
  const int wanted = std::max(std::min(dayCount, sections), 1);
  // Returns true only when the new days are ready to draw and the caller should redraw. False
  // means that nothing changed or that a fetch has begun.
  if (wanted == currentDisplayDayCount_) return false;
  currentDisplayDayCount_ = wanted;
  updateDataRangeItemWithCurrentDisplayDayCount();
  updateCachedVisibleItemsIfNeeded();
  updateDrawingParameters();
  // The window and scales are already updated here, so the fetch starts from the new day count.
  // The status is shown instead of a redraw until the data arrives.
  if (chartDelegate() && chartDelegate()->fetchChartDataIfNeeded()) {
    updateStatusWhileFetchingChartData();
    return false;
  }
  didFetchChartData();
  return true;
}

// A positive direction shows one day fewer, a negative one a day more, and 0 changes nothing. At a
// single day, zooming in yields 0, is clamped back to 1 and makes zoomWithDayCount() return false.
bool JWQMinuteView::updateWithZoom(int direction) {
  int n = currentDisplayDayCount_;
  if (direction >= 1) {
    --n;
  } else if (direction < 0) {
    ++n;
  }
  return zoomWithDayCount(std::clamp(n, 1, kMaxDayCount));
}

void JWQMinuteView::zoomIn() {
  if (updateWithZoom(1)) setNeedsDisplay(true);
}

void JWQMinuteView::zoomOut() {
  if (updateWithZoom(-1)) setNeedsDisplay(true);
}

void JWQMinuteView::chartHeaderViewDidClickedBtnZoom(JWQChartHeaderView&, int direction) {
  if (direction != 1 && direction != -1) return;
  if (updateWithZoom(direction)) setNeedsDisplay(true);
}

void JWQMinuteView::zoomSessionChangedWithScale(double scale) {
  // The scale at which the last step was taken, not that of the last event. From 2 to 3 the change
  // is -1 * 2 = -2, two days fewer; from 1 to 0.5 it is 0.5 / 0.1 = 5, five days more.
  const double applied = appliedScaleFactor_;
  const double change = applied - scale;
  // Spreading the fingers (scale above 1) shows fewer days.
  // Bounded, so that no scale (not even a negative or endless one) overflows the sum.
  const int64_t steps =
      std::clamp<int64_t>(chartnum::saturate<int64_t>(applied > 1 ? change * 2 : change / 0.1), INT_MIN, INT_MAX);
  // Returns without recording the scale, so that small movements add up until they make a whole
  // step.
  if (steps == 0) return;
  const int64_t wanted = std::clamp<int64_t>(int64_t{currentDisplayDayCount_} + steps, INT_MIN, INT_MAX);
  if (zoomWithDayCount(static_cast<int>(wanted))) setNeedsDisplay(true);
  // Recorded even when zoomWithDayCount() returns false. Otherwise a step that hit the limit or
  // started a fetch would be counted again by the next event.
  appliedScaleFactor_ = scale;
}

// ---- previous close ----

bool JWQMinuteView::rememberedCloseIsFreshFor(uint64_t stockID) const {
  // A price of 0 stands for no price, and a close remembered for another stock does not count,
  // however recent it is.
  if (rememberedClose_ == 0 || !lastClosePriceUpdateDate_ || stockIDOfLastClosePrice_ != stockID) return false;
  return platform::clock()->secondsSince1970() - *lastClosePriceUpdateDate_ < kLastCloseCacheSeconds;
}

// Clears the three fields together, as the freshness test reads them together. They change from
// const methods because lastClosePrice() maintains this cache while it is being read.
void JWQMinuteView::forgetRememberedClose() const {
  rememberedClose_ = 0;
  lastClosePriceUpdateDate_.reset();
  stockIDOfLastClosePrice_ = 0;
}

// Sets a fallback, not an override: lastClosePrice() still prefers a close from the stock or the
// section where there is one. Without a stock the ID is 0, the same value the lookup uses.
void JWQMinuteView::setLastClosePrice(uint32_t price) {
  const auto s = stock();
  rememberClose(price, s ? s->ID() : 0);
}

uint32_t JWQMinuteView::rememberClose(uint32_t price, uint64_t stockID) const {
  rememberedClose_ = price;
  lastClosePriceUpdateDate_ = platform::clock()->secondsSince1970();
  stockIDOfLastClosePrice_ = stockID;
  return price;
}

// Finds the reference price for the centre line and the percentages, trying the most direct source
// first. In history mode that is the close of the displayed section, in live mode that of the
// stock. A price taken from a mere minute item is remembered for a while, so that repeated calls
// agree. The result is 0 when nothing is known, and currentPlot() then yields no plot.
uint32_t JWQMinuteView::lastClosePrice() const {
  const auto s = stock();
  const uint64_t stockID = s ? s->ID() : 0;
  const auto& data = chartData();
  const auto& range = dataRangeItem();
  const auto remember = [&](uint32_t price) { return rememberClose(price, stockID); };

  if (isHistoryMinute_) {
    const uint32_t own = s ? s->lastClosePrice() : 0;
    // The index is checked against the present data, because it was found by an earlier search and
    // may be unset or past the end.
    if (!data || currentDisplayCDSIndex_ < 0 ||
        static_cast<size_t>(currentDisplayCDSIndex_) >= data->aryDataSections().size())
      return own;
    const auto& section = data->aryDataSections()[static_cast<size_t>(currentDisplayCDSIndex_)];
    if (!section) return own;
    if (section->lastClosePrice() != 0) return section->lastClosePrice();
    // Asked before the items are searched, so a close remembered for this stock wins over the
    // first priced minute until it expires.
    if (rememberedCloseIsFreshFor(stockID)) return rememberedClose_;
    for (const auto& item : section->aryItems())
      if (item && item->price() != 0) return remember(item->price());
    return own;
  }

  // Each later source is tried only while the close is still 0: the stock, the newest section, the
  // item just left of the window, then the window's first item.
  uint32_t close = s ? s->lastClosePrice() : 0;
  if (close == 0 && data && !data->aryDataSections().empty() && data->aryDataSections().back())
    close = data->aryDataSections().back()->lastClosePrice();
  if (close == 0 && range)
    if (const auto left = range->theLeftItemOfFirstItem()) close = left->price();
  if (close == 0 && range)
    if (const auto first = range->firstItem()) close = first->price();
  if (close != 0) {
    // A direct source has answered, so an older substitute must not come back later.
    forgetRememberedClose();
    return close;
  }
  if (rememberedCloseIsFreshFor(stockID)) return rememberedClose_;
  forgetRememberedClose();
  // Last resort: the first priced minute in the window stands in for the close and is remembered,
  // which keeps the centre line still while the window's items change.
  if (range)
    if (const auto items = range->rangeItems())
      for (const auto& item : *items)
        if (item && item->price() != 0) return remember(item->price());
  return 0;
}

// ---- highest and lowest ----

void JWQMinuteView::updateHighestLowestValue() {
  // Sets the extremes that the scales are built from. Before the first visible minute has begun it
  // uses a band around the close; afterwards it scans the visible items. If the scan finds nothing
  // valid, the former values stay in force.
  const auto& items = aryCachedVisibleItems();
  if (!items.empty() && items.front() && items.front()->itemType() == JQChartDataItemTypeFuture) {
    // The server's time is preferred, as the device clock may be off; the local clock serves until
    // the server's is known.
    const double now = JQAppData::shareInstance()->serverTime().value_or(platform::clock()->secondsSince1970());
    if (now < items.front()->time()) {
      // The day has not begun: a band around the close and the price.
      const auto s = stock();
      const uint32_t close = lastClosePrice();
      const auto band =
          JWQMinuteScale::preOpenBand(close, s ? s->price() : 0, tradeTick(s, close), minuteRect().height());
      itemHighestPrice_ = band.highest;
      itemLowestPrice_ = band.lowest;
      const auto* first = dynamic_cast<const JQMinuteItem*>(items.front().get());
      highestVolume_ = first && first->volume() != 0 ? first->volume() : kNoTradeVolume;
      lowestVolume_ = 0;
      return;
    }
  }
  const auto prices = JWQChartCommon::getHighestValue(items, {}, {}, JWQChartCommon::price,
                                                      JWQChartCommon::priceValidForChartCoordinate);
  if (prices && prices->highest != 0 && !prices->isEmpty()) {
    // The scan works in 64 bits and prices are kept in 32, so larger values are capped instead of
    // wrapping around.
    itemHighestPrice_ = static_cast<uint32_t>(std::min<uint64_t>(prices->highest, UINT32_MAX));
    itemLowestPrice_ = static_cast<uint32_t>(std::min<uint64_t>(prices->lowest, UINT32_MAX));
  }
  const auto volumes = JWQChartCommon::getHighestValue(items, {}, {}, JWQChartCommon::volume,
                                                       JWQChartCommon::priceValidForChartCoordinate);
  if (volumes && volumes->highest != 0) {
    highestVolume_ = volumes->highest;
    // Zero rather than the smallest volume, so that the height of a bar is proportional to its
    // volume.
    lowestVolume_ = 0;
  }
}

// ---- scales and grid ----

void JWQMinuteView::updateDrawingParameters() {
  // Rebuilds the grid paths, label scales and drawing rectangles from the current frame, visible
  // items and extremes. It does not refresh those inputs, so callers bring items and extremes up
  // to date first.
  const Rect M = minuteRect();
  const Rect V = volumeRect();
  grid_ = JWQMinuteScale::grid(M, V);
  const double g = kGridGap;

  // The paths are emptied first because the lines below are appended to them.
  horizontalLinePath_ = {};
  minuteCenterLinePath_ = {};
  minuteVolumeSplitLinePath_ = {};
  horizontalLineMarks_.reset();
  const auto line = [&](uikit::Path& path, double y) {
    path.moveTo({M.minX(), y});
    path.lineTo({M.maxX(), y});
  };
  for (int i = 0; i <= grid_.priceGapCount; ++i) line(horizontalLinePath_, grid_.priceBaseY + i * g);
  line(minuteCenterLinePath_, grid_.priceBaseY + (grid_.priceGapCount / 2) * g);
  line(minuteVolumeSplitLinePath_, M.minY());
  for (int i = 0; i <= grid_.volumeGapCount; ++i) line(horizontalLinePath_, grid_.volumeBaseY + i * g);

  // The newest minute: the one before the first minute still to come.
  const auto& items = aryCachedVisibleItems();
  // Each item that has begun overwrites the time, so without a future item the last one wins.
  for (const auto& item : items) {
    if (!item) continue;
    if (item->itemType() == JQChartDataItemTypeFuture) {
      // A minute is 60 seconds; the test keeps the unsigned time from wrapping below 0.
      drawedNewestItemTime_ = item->time() >= 60 ? item->time() - 60 : 0;
      break;
    }
    drawedNewestItemTime_ = item->time();
  }

  // Records the averages as drawn, index for index with the visible items, with 0 for an item of
  // another type. didFetchSubscribeChartData() compares against them to find the first minute
  // whose average has moved.
  visibleAverages_.clear();
  visibleAverages_.reserve(items.size());
  for (const auto& item : items) {
    const auto* minute = dynamic_cast<const JQMinuteItem*>(item.get());
    visibleAverages_.push_back(minute ? minute->average() : 0);
  }

  drawMinuteRect_ = grid_.drawMinuteRect();
  drawVolumeRect_ = grid_.drawVolumeRect();
  lowestVolumeY_ = V.y();
  if (aryItemCenterX().empty() || items.empty()) {
    // Nothing to plot: the labels read the previous close only.
    price_ = {};
    volume2YRatio_ = 0;
    return;
  }
  // Both ratios are value per point, not points per value: a height is multiplied by them to get a
  // volume or price, and a price difference is divided by them to get a height.
  volume2YRatio_ = JWQMinuteScale::volumeRatio(grid_, highestVolume_, lowestVolume_);
  const uint32_t close = lastClosePrice();
  price_ = JWQMinuteScale::priceScale(grid_, itemLowestPrice_, itemHighestPrice_, close, tradeTick(stock(), close));

  if (price_.markCount > 0) {
    // Beside the price area on the price-label side; longer on grid lines.
    uikit::Path marks;
    for (int i = 0; i < price_.markCount; ++i) {
      const double y = price_.lowestPriceY + i * price_.markGap;
      // With 5 marks per gap, marks 0, 5 and 10 fall on grid lines and are 4 points long, the
      // others 2.
      const double length = i % price_.marksPerGap == 0 ? 4 : 2;
      if (isPriceRectOnLeft()) {
        marks.moveTo({M.minX(), y});
        marks.lineTo({M.minX() - length, y});
      } else {
        marks.moveTo({M.maxX() - 1, y});
        marks.lineTo({M.maxX() + length, y});
      }
    }
    horizontalLineMarks_ = std::move(marks);
  }
}

// ---- labels ----

std::vector<JWQMinuteView::AxisLabel> JWQMinuteView::axisLabels() const {
  // Builds the texts with their rectangles in view space, where y grows downwards: rows above the
  // centre subtract the grid gap and rows below add it. The close is in the middle, with rising
  // prices above and falling ones below.
  std::vector<AxisLabel> labels;
  const auto& theme = JWTheme::currentTheme();
  const double g = kGridGap;
  const int k = grid_.priceGapCount / 2;
  const uint32_t close = lastClosePrice();
  const bool left = isPriceRectOnLeft();
  const auto alignment = left ? uikit::TextAlignment::Right : uikit::TextAlignment::Left;

  Rect P = viewRectFromFlipped(minutePriceRect());
  if (!left) P.origin.x += 4;
  // Leaves 4 points between text and graph. On the left the text is right-aligned and narrowing is
  // enough; on the right the column has also been shifted by 4.
  P.size.width -= 4;
  const Rect Q = viewRectFromFlipped(minutePricePercentRect());
  const auto priceRow = [&](double y) { return Rect{P.x(), y, P.width(), kLabelHeight}; };
  const auto percentRow = [&](double y) { return Rect{Q.x(), y, Q.width(), kLabelHeight}; };
  // Without a close the steps have no base, so each row shows zero.
  const auto rowPrice = [&](double price) { return close == 0 ? std::string("0.000") : fmt::format("{:.3f}", price); };

  // Half the label height of 10, which centres the row on the middle line.
  const double y0 = P.midY() - 5;
  labels.push_back({priceText(close), priceRow(y0), theme.chartValueNormalColor0(), alignment});
  if (hasPricePercentLabel_)
    labels.push_back({"0.00 %", percentRow(y0), theme.chartValueNormalColor0(), uikit::TextAlignment::Center});

  // The close is converted from thousandths, and the price step is already in the displayed unit:
  // a close of 10000 with a step of 0.05 gives 10.050 and then 10.100.
  double price = close / 1000.0, percent = 0, y = y0;
  for (int j = 1; j <= k; ++j) {
    y -= g;
    price += price_.priceStep;
    percent += price_.pricePercentStep;
    // The outermost row may stick out by half its height, so it is moved inside the column.
    if (j == k && y < P.minY()) y = P.minY() + 1;
    labels.push_back({rowPrice(price), priceRow(y), theme.chartValueIncreasedColor0(), alignment});
    if (hasPricePercentLabel_)
      labels.push_back({fmt::format("{:.2f} %", percent), percentRow(y), theme.chartValueIncreasedColor0(),
                        uikit::TextAlignment::Center});
  }
  price = close / 1000.0, percent = 0, y = y0;
  for (int j = 1; j <= k; ++j) {
    y += g;
    price -= price_.priceStep;
    // Prices do not go below zero. This also removes a tiny rounding remainder, which could
    // otherwise print as a negative zero.
    if (price < 0.0001) price = 0;
    percent -= price_.pricePercentStep;
    if (j == k && y + kLabelHeight > P.maxY()) y = P.maxY() - 1 - kLabelHeight;
    labels.push_back({rowPrice(price), priceRow(y), theme.chartValueDecreasedColor0(), alignment});
    if (hasPricePercentLabel_)
      labels.push_back({fmt::format("{:.2f} %", percent), percentRow(y), theme.chartValueDecreasedColor0(),
                        uikit::TextAlignment::Center});
  }

  Rect U = viewRectFromFlipped(volumeLabelRect());
  if (!left) U.origin.x += 4;
  U.size.width -= 4;
  // The volume that a bar would have at the height of the given number of grid gaps, capped to
  // what 64 bits hold.
  const auto volumeAt = [&](double gaps) {
    return chartnum::saturate<uint64_t>(static_cast<double>(lowestVolume_) + gaps * g * volume2YRatio_);
  };
  // The unit is chosen once, from the lowest grid line, and used for the other rows, so that their
  // numbers can be compared. The bottom row names it.
  const uint64_t unit = jwHundredUnitForValue(volumeAt(1));
  const auto volumeRow = [&](double y) { return Rect{U.x(), y, U.width(), kLabelHeight}; };
  labels.push_back({jwHundredUnitStringForUnit(unit) + uikit::localized("股"), volumeRow(U.maxY() - kLabelHeight),
                    theme.chartValueNormalColor0(), alignment});
  for (int j = 1; j <= grid_.volumeGapCount; ++j) {
    double top = U.maxY() - 5 - j * g;
    // The top row is treated like the outermost price rows and kept within the area.
    if (j == grid_.volumeGapCount && top < U.minY()) top = U.minY() + 1;
    labels.push_back({jwHundredUnitStringForValue(volumeAt(j), unit, 3), volumeRow(top),
                      theme.chartValueNormalColor0(), alignment});
  }
  return labels;
}

void JWQMinuteView::drawPriceLabelOnMac(uikit::GraphicsContext&) const {}

void JWQMinuteView::drawPriceLabelOniOS(uikit::GraphicsContext& context) const {
  uikit::TextStyle style;
  style.font = JWTheme::currentTheme().chartFont();
  style.lineBreak = uikit::LineBreakMode::CharWrap;
  style.numberOfLines = 1;
  // The base font is kept apart because style.font is replaced for each label; fitting always
  // starts from the full size, so shrinking does not carry over to the next label.
  const uikit::Font font = style.font;
  for (const auto& label : axisLabels()) {
    style.color = label.color;
    style.alignment = label.alignment;
    // A label too wide for its column shrinks rather than losing digits.
    style.font = JWTheme::fontFitting(font, label.text, label.rect.width());
    context.drawText(label.text, label.rect, style);
  }
}

// ---- drawing ----

std::optional<JWQMinutePlot> JWQMinuteView::currentPlot() const {
  // Without a previous close there is no centre for the price scale, so nothing is plotted; the
  // grid and the labels are still drawn.
  if (lastClosePrice() == 0) return std::nullopt;
  const auto& range = dataRangeItem();
  const auto& items = aryCachedVisibleItems();
  const auto& centers = aryItemCenterX();
  if (!range || !range->isLoadedChartData()) return std::nullopt;
  // Items and centres are updated by separate steps, so only the indexes that both of them have
  // are used.
  const size_t n = std::min(centers.size(), items.size());
  if (n < 1) return std::nullopt;
  if (!dynamic_cast<const JQMinuteItem*>(items.front().get()) || !dynamic_cast<const JQMinuteItem*>(items.back().get()))
    return std::nullopt;
  JWQMinutePlot::Scale scale;
  scale.drawMinuteRect = drawMinuteRect_;
  scale.drawVolumeRect = drawVolumeRect_;
  scale.lowestPrice = price_.lowestPrice;
  scale.lowestPriceY = price_.lowestPriceY;
  scale.price2YRatio = price_.price2YRatio;
  scale.volume2YRatio = volume2YRatio_;
  scale.itemDisplayWidth = itemDisplayWidth();
  scale.itemWidth = itemWidth();
  // Held in a local so that the item outlives the call, which gets a plain pointer. It may be null
  // when nothing precedes the window.
  const auto left = range->theLeftItemOfFirstItem();
  return JWQMinutePlot::make(items, n, centers, left.get(), scale);
}

void JWQMinuteView::drawInContext(uikit::GraphicsContext& context) {
  // While data is being fetched even the grid is left out.
  if (isFetchingChartData()) return;
  JWQChartContentView::drawInContext(context);
  const auto& theme = JWTheme::currentTheme();

  context.setLineWidth(1);
  context.setLineDash(0, {});
  context.setStrokeColor(theme.chartGridColor());
  if (horizontalLineMarks_) context.strokePath(*horizontalLineMarks_);
  // The grid lies on whole points: smoothing would change nothing but the cost.
  context.setShouldAntialias(false);
  context.strokePath(horizontalLinePath_);
  context.setStrokeColor(theme.chartSplitLineColor());
  context.strokePath(minuteCenterLinePath_);
  context.setStrokeColor(theme.chartSplitLineLightColor());
  context.strokePath(minuteVolumeSplitLinePath_);
  // Turned back on for the text, the curves and the dot that follow.
  context.setShouldAntialias(true);
  // Labels and plot only where the host redraws.
  if (needsToDrawFlippedRect(minutePriceRect()) || needsToDrawFlippedRect(minutePricePercentRect()) ||
      needsToDrawFlippedRect(volumeLabelRect()))
    drawTextUnflipped(context, [&] { drawPriceLabelOniOS(context); });

  const auto plot = currentPlot();
  // Returning here also leaves out the outer rectangle, which is stroked last so that it lies over
  // the plot.
  if (!plot) return;
  if (needsToDrawFlippedRect(graphRect())) drawPlot(context, *plot);
  if (drawGridLine()) {
    context.setStrokeColor(theme.chartRectStrokeColor());
    context.strokeRect(bounds());
  }
}

void JWQMinuteView::drawPlot(uikit::GraphicsContext& context, const JWQMinutePlot& plot) const {
  const auto& theme = JWTheme::currentTheme();
  const auto fillBars = [&](const std::vector<Rect>& bars, const uikit::Color& color) {
    if (bars.empty()) return;
    // One rectangle at a time: the painter fills a path of many rectangles
    // far more slowly than the rectangles themselves. Bars of a colour that
    // share a column stand on one base, so the tallest covers the others.
    context.setFillColor(color);
    Rect column = bars.front();
    // Only neighbouring bars are merged, so this relies on bars of one column following each
    // other. Two bars at x 10 with heights 30 and 12 become one fill of height 30.
    for (size_t i = 1; i < bars.size(); ++i) {
      const Rect& bar = bars[i];
      if (bar.x() == column.x() && bar.width() == column.width() && bar.y() == column.y()) {
        column.size.height = std::max(column.height(), bar.height());
        continue;
      }
      context.fillRect(column);
      column = bar;
    }
    // The loop paints a column when the next one starts, so the last is still owed here.
    context.fillRect(column);
  };
  fillBars(plot.risingBars, theme.chartValueIncreasedColor());
  fillBars(plot.fallingBars, theme.chartValueDecreasedColor());

  // Before the day's first minute there is no line to draw, fill or mark.
  if (!plot.pricePoints.empty()) {
    // The average goes first, so the price line lies over it where they cross.
    context.setStrokeColor(theme.chartMinuteAveragePriceLineColor());
    strokePolyline(context, plot.averagePoints);
    context.setStrokeColor(theme.chartMinutePriceLineColor());
    strokePolyline(context, plot.pricePoints);

    // The fill under the price line, down to the bottom of the price grid.
    // Redrawn in part, only the stretch of it there (a point beyond on
    // either side): inside, it covers the same pixels, and the rasteriser
    // does not walk the whole day for a column.
    const Rect area = drawMinuteRect_;
    const auto& line = plot.pricePoints;
    const Rect dirty = chartDirtyRect();
    // The list is not empty here, so size() - 1 cannot wrap. Both ends move inwards but never past
    // each other, which leaves at least one point.
    size_t lo = 0, hi = line.size() - 1;
    while (lo < hi && line[lo + 1].x < dirty.minX() - kColumnMargin) ++lo;
    while (hi > lo && line[hi - 1].x > dirty.maxX() + kColumnMargin) --hi;
    std::vector<Point> outline(line.begin() + static_cast<std::ptrdiff_t>(lo),
                               line.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    const Point first = outline.front(), last = outline.back();
    const double right = area.x() + area.width();
    // A stretch cut off on the right ends at its last point. The true end of the line gets one
    // point more, capped at the edge: with the edge at 300, 250 becomes 251 and 299.5 becomes 300.
    const double xe = hi + 1 < line.size() ? last.x : last.x < right - 1 ? last.x + 1 : right;
    // The true start is extended to the left edge of the area; a stretch cut off on the left
    // starts at its own first point.
    const double xs = lo > 0 ? first.x : area.x();
    outline.push_back({xe, last.y});
    outline.push_back({xe, area.y()});
    outline.push_back({xs, area.y()});
    outline.push_back({xs, first.y});
    uikit::Path polygon;
    polygon.addPolygon(outline);
    // The gradient runs over the full price area whatever the stretch, so a partly redrawn column
    // has the same colours as its neighbours.
    context.fillPathWithLinearGradient(polygon, theme.chartMinutePriceGradient(), {area.midX(), area.y()},
                                       {area.midX(), area.y() + area.height()});

    if (showPriceChangedDot_ && priceChangedDotColor_) {
      // These sums must stay in step with priceDotRectInView(), or an old dot would leave traces
      // when it is removed.
      const double side = std::trunc(priceChangedDotWidth_);
      const double h = std::trunc(priceChangedDotWidth_ / 2);
      context.setFillColor(*priceChangedDotColor_);
      context.fillPath(uikit::Path::ellipse(
          {priceChangedDotPoint_.x - h - 1, priceChangedDotPoint_.y - h - 1, side, side}));
    }
  }
}

// ---- live pushes ----

bool JWQMinuteView::shouldUpdateYAxisWithNewPrice(uint32_t price, uint64_t volume) const {
  // A volume above the highest asks for a rescan even when no items are visible, while a price
  // outside the range does so only if there are some.
  const bool outside = price < itemLowestPrice_ || price > itemHighestPrice_;
  return (outside && !aryCachedVisibleItems().empty()) || volume > highestVolume_;
}

// Applies a live push to the newest section. It compares the newest changed minute with the item
// as it was before the push, rescales if the new value does not fit, redraws as little as
// possible, and then moves the dot and the cross-hair.
void JWQMinuteView::didFetchSubscribeChartData() {
  if (aryItemCenterX().empty()) return;
  const auto data = chartData();
  if (!data || data->aryDataSections().empty()) return;
  const auto& sections = data->aryDataSections();
  const auto section = sections.back();
  if (!section) return;
  const auto old = section->subscribedUpdatedLastOldItem();
  const JQChartRange changed = section->subscribedDataUpdateRange();
  if (!old || changed.location == kJQNotFound || changed.length == 0) return;

  // The newest changed minute of the day.
  const int64_t j = int64_t{changed.location} + changed.length - 1;
  const auto& dayItems = section->aryItems();
  // The range reported by the section is checked against its items before it is used. A start of
  // 120 with length 3 makes 122 the newest changed minute.
  if (j < 0 || j >= static_cast<int64_t>(dayItems.size()) || !dayItems[static_cast<size_t>(j)]) return;
  const auto newest = dayItems[static_cast<size_t>(j)];
  const int direction = old->price() < newest->price() ? 1 : old->price() > newest->price() ? -1 : 0;
  const auto& visible = aryCachedVisibleItems();
  // A minute later than the last visible one is outside the window, so there is nothing here to
  // update.
  if (visible.empty() || !visible.back() || newest->time() > visible.back()->time()) return;

  const auto* minute = dynamic_cast<const JQMinuteItem*>(newest.get());
  const bool rescale = shouldUpdateYAxisWithNewPrice(newest->price(), minute ? minute->volume() : 0);
  if (rescale) updateHighestLowestValue();
  // A push with the same price and minute, and a volume within the scale, leaves the plot as it
  // is.
  if (rescale || newest->time() != drawedNewestItemTime_ || direction != 0) {
    // Copied by value, because updateDrawingParameters() overwrites both scales.
    const auto before = price_;
    const double volumeBefore = volume2YRatio_;
    // The first visible minute whose average is not the one drawn.
    const auto& shown = aryCachedVisibleItems();
    // Must run before updateDrawingParameters(), which replaces visibleAverages_ with the new
    // values. The size of the list means that no average has changed.
    size_t averagesFrom = shown.size();
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto* minute = dynamic_cast<const JQMinuteItem*>(shown[i].get());
      if (i >= visibleAverages_.size() || (minute ? minute->average() : 0) != visibleAverages_[i]) {
        averagesFrom = i;
        break;
      }
    }
    updateCachedVisibleItemsIfNeeded();
    updateDrawingParameters();
    // A rescan may also narrow the scale: the labels then change too.
    const bool scaleMoved = before.price2YRatio != price_.price2YRatio ||
                            before.lowestPrice != price_.lowestPrice || before.centerPrice != price_.centerPrice ||
                            volumeBefore != volume2YRatio_;
    if (rescale || scaleMoved) {
      setNeedsDisplay(true);
    } else {
      // Only the changed minutes move: the line and the fill from the minute
      // before them, their bars, and the dot.
      const int64_t first = int64_t{changed.location};
      // The last visible item sits at this offset in the day, so offset p is visible index count -
      // 1 - (visibleEnd - p). With 241 items, visibleEnd 240 and only minute 120 changed, the
      // redraw runs from 119 to 121, or from further left if an earlier average moved.
      const int64_t visibleEnd = int64_t{dataRangeItem() ? dataRangeItem()->endSectionOffset() : -1};
      const int64_t count = static_cast<int64_t>(aryCachedVisibleItems().size());
      // Positions in the visible items of the day's items first - 1 … j + 1.
      const int64_t from = std::min(count - 1 - (visibleEnd - (first - 1)), static_cast<int64_t>(averagesFrom) - 1);
      const int64_t to = count - 1 - (visibleEnd - (j + 1));
      // If the changed minutes cannot be placed in the window, the whole graph is redrawn instead.
      if (visibleEnd >= 0 && to >= 0 && from < count) {
        setNeedsDisplayInRect(graphColumnsInView(static_cast<size_t>(std::max<int64_t>(0, from)),
                                                 static_cast<size_t>(std::max<int64_t>(0, to))));
      } else {
        setNeedsDisplayInRect(graphRectInView());
      }
    }
  }

  const auto& range = dataRangeItem();
  // True when the window ends in the newest section, at or after the changed minute; only then can
  // the minute be given a visible index.
  const bool atEnd = range && range->endSectionIndex() == static_cast<int64_t>(sections.size()) - 1 &&
                     range->endSectionOffset() >= 0 && range->endSectionOffset() >= j;
  std::optional<size_t> centre;
  if (atEnd) {
    // Counts back from the last visible item: with 241 items ending at offset 240, minute 120 has
    // index 240 - 120 = 120.
    const int64_t index = static_cast<int64_t>(aryCachedVisibleItems().size()) - 1 - (range->endSectionOffset() - j);
    if (index >= 0 && static_cast<size_t>(index) < aryItemCenterX().size() &&
        static_cast<size_t>(index) < aryCachedVisibleItems().size())
      centre = static_cast<size_t>(index);
  }
  // The dot marks a price movement, so an unchanged price shows none. A ratio of 0 means there is
  // no scale to place it with.
  if (centre && direction != 0 && price_.price2YRatio > 0) {
    const Point point{graphRect().x() + aryItemCenterX()[*centre],
                      price_.lowestPriceY +
                          static_cast<double>(chartnum::priceDifference(newest->price(), price_.lowestPrice)) /
                              price_.price2YRatio};
    const auto& theme = JWTheme::currentTheme();
    const auto color = direction > 0 ? theme.chartValueIncreasedColor() : theme.chartValueDecreasedColor();
    if (crossInfoView()) crossInfoView()->animateDotOnPoint(point, color, kPriceDotSeconds);
    startAnimatePriceChangedOnPoint(point, color, kPriceDotSeconds);
  }
  // A cross-hair on the newest minute follows it at the same height.
  if (isCrossInfoOnLatestItem_) currentCrossInfoItemTime_ = newest->time();
  // A cross-hair resting on this very minute is refreshed as well, since its price and volume may
  // have changed. The negative y asks to keep the present height.
  if (currentCrossInfoItemTime_ == newest->time() && centre)
    updateCrossInfoOfItemAtIndex(static_cast<int32_t>(std::min<size_t>(*centre, INT32_MAX)), -1);
}

void JWQMinuteView::startAnimatePriceChangedOnPoint(Point point, const uikit::Color& color, double seconds) {
  // The dot shown before goes, the new one comes.
  if (showPriceChangedDot_) setNeedsDisplayInRect(priceDotRectInView());
  showPriceChangedDot_ = true;
  // Replaced only after the old rectangle has been marked for redraw, because priceDotRectInView()
  // reads these fields.
  priceChangedDotPoint_ = point;
  priceChangedDotColor_ = color;
  priceChangedDotWidth_ = 7;
  setNeedsDisplayInRect(priceDotRectInView());
  // Assigning cancels the hide armed for an earlier dot.
  priceChangedUpdateTimer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(seconds),
                                                      [this] { stopAnimatePriceChangedSelector(); });
}

void JWQMinuteView::stopAnimatePriceChangedSelector() {
  priceChangedUpdateTimer_.cancel();
  showPriceChangedDot_ = false;
  // Point and width are left untouched when hiding, so this rectangle still covers the dot to be
  // erased.
  setNeedsDisplayInRect(priceDotRectInView());
}

// ---- cross-hair ----

void JWQMinuteView::updateCrossInfoOfItemAtIndex(int32_t index, double y) {
  // Moves the cross-hair to a visible item and fills in its values. A negative y keeps the height
  // and the price boxes as they are. The time of the item and the latest-minute flag are recorded
  // even without a cross-hair view, as live pushes rely on them.
  const auto cross = crossInfoView();
  if (index == kNoItem) {
    isCrossInfoOnLatestItem_ = false;
    currentCrossInfoItemTime_ = 0;
    if (cross) {
      cross->setCrossPoint({-1, -1});
      cross->setNeedsDisplay(true);
    }
    return;
  }
  const auto& items = aryCachedVisibleItems();
  const auto& centers = aryItemCenterX();
  // An index that no longer fits the items or the centres is ignored, and the cross-hair stays
  // where it was.
  if (index < 0 || static_cast<size_t>(index) >= items.size() || static_cast<size_t>(index) >= centers.size()) return;
  const auto& item = items[static_cast<size_t>(index)];
  // The exact type is checked because the cast in the next step is not checked at run time.
  if (!item || !isExactlyMinuteItem(item.get())) return;
  const auto& minute = static_cast<const JQMinuteItem&>(*item);
  const auto& theme = JWTheme::currentTheme();

  const double x = graphRect().x() + centers[static_cast<size_t>(index)];
  // Turns a view y, which grows downwards, into flipped space: in a view 300 high whose drawing
  // area starts at 0, y 100 becomes 200.
  const double yc = bounds().height() - (y - crossInfoDrawRect().minY());
  const auto priceY = [&](uint32_t price) {
    // A missing price or scale gives -1, a height outside the chart.
    if (price == 0 || !(price_.price2YRatio > 0)) return -1.0;
    return price_.lowestPriceY +
           static_cast<double>(chartnum::priceDifference(price, price_.lowestPrice)) / price_.price2YRatio;
  };
  if (cross) {
    cross->setCrossPoint({x, y >= 0 ? yc : cross->crossPoint().y});
    cross->setDot1Y(priceY(minute.price()));
    cross->setDot2Y(priceY(minute.average()));
    cross->setDot1Color(theme.chartMinutePriceLineColor());
    cross->setDot2Color(theme.chartMinuteAveragePriceLineColor());
    cross->setDotWidth(9);
    auto& info = cross->infoItem();
    info.time = minute.time();
    info.closePrice = minute.price();
    info.averagePrice = minute.average();
    // Taken from the scale and not asked for anew, so the figures shown refer to the same centre
    // as the drawn chart.
    info.lastClosePrice = price_.centerPrice;
    info.volume = minute.volume();
    info.turnover = minute.turnover();
  }
  currentCrossInfoItemTime_ = minute.time();
  const size_t next = static_cast<size_t>(index) + 1;
  // The latest minute is the one followed by an item without a valid price. The last item of the
  // window has no follower and so does not count as latest.
  isCrossInfoOnLatestItem_ = next < items.size() && items[next] && !items[next]->priceValid();
  if (!cross) return;

  // The value boxes depend on the height, so a refresh without a new y leaves them alone.
  if (y >= 0) {
    const uint32_t close = lastClosePrice();
    const Rect M = minuteRect();
    std::optional<std::string> priceSide, percentSide;
    uikit::Size priceSize, percentSize;
    if (hasPricePercentLabel_) percentSize = {minutePricePercentRect().width(), kValueBoxHeight};
    if (yc >= M.minY() && yc <= M.maxY()) {
      uint32_t price = price_.lowestPrice;
      // Below the lowest line of the scale the price stays at its lowest value instead of being
      // extrapolated.
      if (yc >= price_.lowestPriceY)
        price = chartnum::saturate<uint32_t>(static_cast<double>(price_.lowestPrice) +
                                             std::trunc((yc - price_.lowestPriceY) * price_.price2YRatio));
      priceSide = priceText(close == 0 ? 0 : price);
      priceSize = {isPriceRectOnLeft() ? graphMarginLeft() : graphMarginRight(), kValueBoxHeight};
      if (hasPricePercentLabel_) {
        // Distance from the centre in price units, cut to a whole number: 20 points at 5 per point
        // are 100, and with a centre of 10000 that is 100 * 100 / 10000 = 1.00%. The sign is added
        // separately.
        const double distance = std::trunc(std::fabs(yc - price_.centerPriceY) * price_.price2YRatio);
        const double percent = close == 0 ? 0 : chartnum::divideOr(distance * 100, price_.centerPrice, 0);
        percentSide = (yc >= price_.centerPriceY ? "" : "-") + fmt::format("{:.2f}%", percent);
      }
    } else {
      const double g = kGridGap;
      // The same rule as in axisLabels(), so the value in the box is in the unit named beside the
      // bars.
      const uint64_t unit = jwHundredUnitForValue(
          chartnum::saturate<uint64_t>(static_cast<double>(lowestVolume_) + g * volume2YRatio_));
      // A height under the base of the bars counts as 0, because a negative number has no place in
      // an unsigned volume.
      const uint64_t volume =
          close == 0 ? 0 : chartnum::saturate<uint64_t>(std::max(0.0, yc - lowestVolumeY_) * volume2YRatio_);
      priceSide = fmt::format("{:.3f}", static_cast<double>(volume) / static_cast<double>(unit));
      priceSize = {volumeLabelRect().width(), kValueBoxHeight};
    }
    // The percent text stays unset in the volume area, which clears a value left over from the
    // price area.
    if (isPriceRectOnLeft()) {
      cross->setLeftValue(priceSide);
      cross->setRightValue(percentSide);
      cross->setLeftValueSize(priceSize);
      cross->setRightValueSize(percentSize);
    } else {
      cross->setLeftValue(percentSide);
      cross->setRightValue(priceSide);
      cross->setLeftValueSize(percentSize);
      cross->setRightValueSize(priceSize);
    }
  }
  const bool oneDay = currentDisplayDayCount_ == 1;
  cross->setBottomValue(JWQCrossInfoView::bottomValueStringWithTime(minute.time(), oneDay ? 1 : 11, calendar()));
  // The width goes with the format chosen above: 32 points for a single day, 60 for several.
  cross->setBottomValueSize(oneDay ? uikit::Size{32, 14} : uikit::Size{60, 14});
  if (const auto& window = crossInfoDetailWindow()) window->updateDetailInfoWindowPositionInRect(graphRect());
  cross->setNeedsDisplay(true);
}
