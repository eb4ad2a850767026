/*
 * Turns a price history into cached paths and draws them with year labels and a mask over the
 * selected bars. New data goes through snapshotItemDidChanged, which copies the items and finds
 * their high and low before it builds the paths from them. A frame change rebuilds the paths from
 * the items already held, and a moved range recomputes just the mask. Horizontal positions rest on
 * widthRate_, the points per item set by updateDrawingParamaters, so that has to run before
 * updateDrawingMask can place anything. The y axis grows upwards from the graph's bottom edge,
 * while labels are placed from the top.
 */
#include "ui/chart/JWQKlineSnapshotView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQChartCommon.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWTheme.h"

using uikit::Path;
using uikit::Point;
using uikit::Rect;

namespace {

// Saturates instead of wrapping. The upper limit doubles as "no further year" in
// updateDrawingParamaters, which draws no line for it.
uint32_t clampTime(int64_t t) { return t < 0 ? 0 : t > INT64_C(0xFFFFFFFF) ? 0xFFFFFFFFu : static_cast<uint32_t>(t); }

// January 1 of the year after `components`.
int64_t startOfNextYear(const JQCalendar& calendar, const JQDateComponents& components) {
  JQDateComponents next;
  next.year = components.year + 1;
  return calendar.dateFromComponents(next);
}

// Two digits keep their leading zero: 2009 gives "09", or "2009" in full.
std::string yearText(int year, bool twoDigits) {
  char buf[32];
  if (twoDigits) {
    std::snprintf(buf, sizeof buf, "%02i", year % 100);
  } else {
    std::snprintf(buf, sizeof buf, "%i", year);
  }
  return buf;
}

// One font for measuring in yearLabels and for drawing, so the width tested there is the width
// drawn.
const uikit::Font& yearFont() {
  static const uikit::Font font = uikit::Font::systemFont(12);
  return font;
}

}  // namespace

JWQKlineSnapshotView::JWQKlineSnapshotView(const Rect& frame) : JWQKlineGraphView(frame, PlainView{}) {
  setGraphMarginLeft(0);
  setGraphMarginRight(40);
}

// Full height, less the side margins: bounds 300 wide with margins 0 and 40 leave a graph 260
// wide.
Rect JWQKlineSnapshotView::graphRect() const {
  const double W = bounds().width(), H = bounds().height();
  return {graphMarginLeft(), 0, W - graphMarginLeft() - graphMarginRight(), H};
}

// The base call comes first because graphRect reads the bounds, and the paths and widthRate_ are
// computed from it.
void JWQKlineSnapshotView::setFrame(const Rect& frame) {
  JWQKlineGraphView::setFrame(frame);
  updateDrawingParamaters();
}

void JWQKlineSnapshotView::clearContent() {
  dataVersion_ = -1;
  aryItems_.clear();
  dataRangeItem_.reset();
}

// setDataRangeItem just stores the range, so this call is what brings a new one to the screen. The
// items must be refreshed first: the path building reads them and the high and low.
void JWQKlineSnapshotView::snapshotItemDidChanged() {
  checkToUpdateItemsWithForce(false);
  updateDrawingParamaters();
  setNeedsDisplay(true);
}

void JWQKlineSnapshotView::updateDisplayWithRangeChanged() {
  updateDrawingMask();
  setNeedsDisplay(true);
}

// Without a range or its data the old items stay. The count is compared as well as the version, so
// a differing number of items causes a reload even when the version is the same.
void JWQKlineSnapshotView::checkToUpdateItemsWithForce(bool force) {
  const auto data = dataRangeItem_ ? dataRangeItem_->chartData() : nullptr;
  if (!data) return;
  if (dataVersion_ == data->dataVersion() && aryItems_.size() == data->arySectionIndex().size() && !force) return;
  dataVersion_ = data->dataVersion();
  aryItems_.clear();
  aryItems_.reserve(data->arySectionIndex().size());
  for (const auto& section : data->aryDataSections())
    if (section) aryItems_.insert(aryItems_.end(), section->aryItems().begin(), section->aryItems().end());
  updateHighestLowestValue();
  setNeedsDisplay(true);
}

void JWQKlineSnapshotView::updateHighestLowestValue() {
  const auto range =
      JWQChartCommon::getHighestValue(aryItems_, nullptr, nullptr, JWQChartCommon::price, JWQChartCommon::priceValidForChartCoordinate);
  if (range && !range->isEmpty()) {
    // The range is wider than 32 bits, so a larger value is capped rather than truncated to a
    // small one.
    highestValue_ = static_cast<uint32_t>(std::min<uint64_t>(range->highest, UINT32_MAX));
    lowestValue_ = static_cast<uint32_t>(std::min<uint64_t>(range->lowest, UINT32_MAX));
    return;
  }
  // No priced item: keep a usable range, else 0 to 100.
  clearDrawingParamaters();
  // Starting from 0 and 0 this gives 0 to 100; a leftover high and low of 500 each would become 0
  // to 500.
  if (highestValue_ == 0) highestValue_ = 100;
  if (lowestValue_ >= highestValue_) lowestValue_ = 0;
}

// Leaves the high, the low, widthRate_ and the mask alone; the fallback in
// updateHighestLowestValue relies on the old high and low surviving.
void JWQKlineSnapshotView::clearDrawingParamaters() {
  priceTrendAreaPath_.reset();
  priceTrendLinePath_.reset();
  gridOfYearsPath_.reset();
  dicYearXPositionAndLabel_.clear();
  hasYearDictionary_ = false;
  gridLineGap_ = 0;
}

// Walks the items once, thinning the price points and placing the year lines in the same pass,
// then closes the area and refreshes the mask, which depends on the new widthRate_.
void JWQKlineSnapshotView::updateDrawingParamaters() {
  const Rect G = graphRect();
  Path years;
  years.addRect({G.x(), G.y(), G.width(), G.height() - 1.0});
  if (aryItems_.empty()) {
    clearDrawingParamaters();
    return;
  }
  gridLineGap_ = 0;
  widthRate_ = chartnum::divideOr(G.width(), static_cast<double>(aryItems_.size()), 0);
  // A flat history has no scale: only the first point is placed.
  std::optional<double> yScale;
  // Points of height per price unit. The test also keeps the unsigned subtraction from wrapping.
  // With a height of 46 and a span of 2000 the scale is 0.023, so a price difference of 1000 lies
  // 23 points up.
  if (highestValue_ > lowestValue_)
    yScale = static_cast<double>(static_cast<float>(G.height()) / static_cast<float>(highestValue_ - lowestValue_));
  dicYearXPositionAndLabel_.clear();
  hasYearDictionary_ = true;

  const auto stock = dataRangeItem_ ? klinedraw::environment().stockByID(dataRangeItem_->stockID()) : nullptr;
  // Year boundaries follow the calendar of the stock's market; market 0 is used when the range or
  // the stock is absent.
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(stock ? stock->marketID() : 0);
  const auto& firstItem = aryItems_.front();
  int64_t nextYear = startOfNextYear(calendar, calendar.components(firstItem ? firstItem->time() : 0));
  uint32_t nextYearStart = clampTime(nextYear);

  std::vector<Point> points;
  for (size_t i = 0; i < aryItems_.size(); ++i) {
    const auto& item = aryItems_[i];
    // With 1000 items over 250 points widthRate_ is 0.25, so items 0, 4, 8 and so on are taken. If
    // item 4 has no valid price, item 5 is tried next, since the last point taken has not moved.
    const double x = G.minX() + widthRate_ * static_cast<double>(i);
    // Closer than a point to the last point taken: dropped.
    if (points.empty() || x >= points.back().x + 1.0) {
      std::optional<Point> p;
      if (item && item->priceValidForChartCoordinate() && yScale) {
        const double y = G.minY() + *yScale * chartnum::priceDifference(item->price(), lowestValue_);
        if (std::isfinite(x) && std::isfinite(y)) p = Point{x, y};
      }
      // The first item gives a point even without a price or scale, so the paths have a start at
      // the left edge.
      if (!p && i == 0) p = Point{G.minX(), G.minY()};
      if (p) points.push_back(*p);
    }
    if (item && item->time() >= nextYearStart && nextYearStart != 0xFFFFFFFFu) {
      const double xf = std::floor(x);
      years.moveTo({xf, G.minY() + 1.0});
      years.lineTo({xf, G.maxY() - 1.0});
      // Holds the negated x of the first year line until the second turns it into their distance:
      // lines at 30 and 85 give -30, then 55. Later lines leave it alone. With a single line it
      // stays negative, which makes yearLabels choose two digits.
      if (gridLineGap_ == 0) {
        gridLineGap_ = -xf;
      } else if (gridLineGap_ < 0) {
        gridLineGap_ = xf + gridLineGap_;
      }
      const auto starting = calendar.components(nextYear);
      dicYearXPositionAndLabel_[starting.year] = xf;
      nextYear = startOfNextYear(calendar, starting);
      nextYearStart = clampTime(nextYear);
    }
  }

  if (!points.empty()) {
    Path line, area;
    line.moveTo(points.front());
    area.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
      line.lineTo(points[i]);
      area.lineTo(points[i]);
    }
    // The last point sits at the left of its item's slot, so the fill runs level to the right edge
    // before it drops to the bottom and returns to the first point.
    area.lineTo({G.maxX(), points.back().y});
    area.lineTo({G.maxX(), G.minY()});
    area.lineTo({G.minX(), G.minY()});
    area.lineTo({G.minX(), points.front().y});
    area.close();
    priceTrendLinePath_ = std::move(line);
    priceTrendAreaPath_ = std::move(area);
  }
  gridOfYearsPath_ = std::move(years);
  updateDrawingMask();
}

// Needs widthRate_ from the last path build. With 100 items at 3 points each, bars 40 to 60 give a
// left of 120 and a width of 60; an end at bar 99 stretches the mask to the right edge, 180 wide.
// An index outside the data leaves the mask empty, and drawInContext then skips it and the arrows.
void JWQKlineSnapshotView::updateDrawingMask() {
  if (aryItems_.empty()) return;
  maskRect_ = Rect();
  const auto data = dataRangeItem_ ? dataRangeItem_->chartData() : nullptr;
  if (!data) return;
  const int64_t n = static_cast<int64_t>(data->arySectionIndex().size());
  const int64_t s = dataRangeItem_->startSectionIndexItemIndex();
  const int64_t e = dataRangeItem_->endSectionIndexItemIndex();
  if (s < 0 || s >= n || e < 0 || e >= n) return;
  const Rect G = graphRect();
  const double left = static_cast<double>(s) * widthRate_;
  const double width = e == static_cast<int64_t>(aryItems_.size()) - 1 ? G.width() - left
                                                                        : static_cast<double>(e - s) * widthRate_;
  maskRect_ = {G.minX() + left, G.minY(), width, G.height()};
}

std::vector<JWQKlineSnapshotView::YearLabel> JWQKlineSnapshotView::yearLabels() const {
  std::vector<YearLabel> labels;
  if (dicYearXPositionAndLabel_.empty()) return labels;
  const double fourDigits = yearFont().sizeOfText(yearText(dicYearXPositionAndLabel_.begin()->first, false)).width;
  // The gap between the first two lines decides for all labels. A four-digit width of 27 fits a
  // gap of 40 (27 against 36) but not one of 30 (27 against 26). The shift of 12 or 6 points left
  // sets the text across its line.
  const bool twoDigits = fourDigits > gridLineGap_ - 4.0;
  for (const auto& [year, x] : dicYearXPositionAndLabel_)
    labels.push_back({yearText(year, twoDigits), x - (twoDigits ? 6.0 : 12.0)});
  return labels;
}

// Later layers cover earlier ones: area, price line, year lines, labels, then mask and arrows. A
// path that was reset is skipped.
void JWQKlineSnapshotView::drawInContext(uikit::GraphicsContext& context) {
  const auto& theme = JWTheme::currentTheme();
  context.setLineWidth(1);
  context.setLineDash(0, {});
  context.setShouldAntialias(true);
  if (priceTrendAreaPath_) {
    context.setFillColor(theme.chartSnapshotContentColor());
    context.fillPath(*priceTrendAreaPath_);
  }
  if (priceTrendLinePath_) {
    context.setStrokeColor(theme.chartSnapshotLineColor());
    context.strokePath(*priceTrendLinePath_);
  }
  context.setShouldAntialias(false);  // for the rest: frame, year lines, mask and arrows
  if (gridOfYearsPath_) {
    context.setStrokeColor(theme.chartGridColor());
    context.strokePath(*gridOfYearsPath_);
  }
  const auto labels = yearLabels();
  if (!labels.empty()) {
    // graphRect reaches the full height of the bounds, so this comes to 11 points below the top
    // edge.
    const double top = bounds().height() - graphRect().maxY() + 11;
    drawTextUnflipped(context, [&] {
      uikit::TextStyle style;
      style.font = yearFont();
      style.color = theme.chartCrossInfoLeftColumnTextColor0();
      style.lineBreak = uikit::LineBreakMode::Clip;
      for (const auto& label : labels) {
        const double w = yearFont().sizeOfText(label.text).width;
        context.drawText(label.text, {label.x, top, w + 1, 14}, style);
      }
    });
  }
  if (maskRect_.isEmpty()) return;
  context.setFillColor(theme.chartSnapshotMaskColor());
  context.fillRect(maskRect_);
  const double mid = maskRect_.midY(), left = maskRect_.minX(), right = maskRect_.maxX();
  Path arrows;
  // d points into the mask: both tips touch its edges, and the 6-point shafts run inwards.
  for (const auto& [x, d] : {std::pair{left, 1.0}, std::pair{right, -1.0}}) {
    arrows.moveTo({x, mid});
    arrows.lineTo({x + 3 * d, mid + 2});
    arrows.moveTo({x, mid});
    arrows.lineTo({x + 3 * d, mid - 2});
    arrows.moveTo({x, mid});
    arrows.lineTo({x + 6 * d, mid});
  }
  context.setStrokeColor(theme.chartSnapshotMaskArrowColor());
  context.setLineWidth(1);
  context.strokePath(arrows);
}
