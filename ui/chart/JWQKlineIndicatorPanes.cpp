// The eight indicator panes: their titles, and what VOL, MACD, KDJ and EMV
// draw beyond the base's grid and lines.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQKlineIndicatorCalculator.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQChartCommon.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWQKlineIndicatorView.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Localization.h"

using uikit::Path;
using uikit::Rect;

namespace {

// Answers 0 for a missing setting or parameter, so a title always has a number for each
// placeholder.
int unitAt(int type, size_t i) {
  const auto s = klinedraw::setting(type);
  return s && i < s->aryUnit().size() ? s->aryUnit()[i] : 0;
}

// Makes one title per parameter, in the setting's order: parameters 5 and 10 with "MAVOL%d:" give
// "MAVOL5:" and "MAVOL10:". The format must hold exactly one %d. Without a setting the list is
// empty.
std::vector<std::string> titlesPerParameter(int type, const char* format) {
  std::vector<std::string> titles;
  const auto s = klinedraw::setting(type);
  if (!s) return titles;
  for (int u : s->aryUnit()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, u);
    titles.emplace_back(buf);
  }
  return titles;
}

// `parameters` must equal the number of %d in the format: snprintf reads one argument for each,
// and reading more than were passed is undefined. Any count other than 1, 2 or 3 passes four. Text
// beyond 95 characters is cut off.
std::string title(const char* format, int type, int parameters) {
  char buf[96];
  const int p0 = unitAt(type, 0), p1 = unitAt(type, 1), p2 = unitAt(type, 2), p3 = unitAt(type, 3);
  switch (parameters) {
    case 1: std::snprintf(buf, sizeof buf, format, p0); break;
    case 2: std::snprintf(buf, sizeof buf, format, p0, p1); break;
    case 3: std::snprintf(buf, sizeof buf, format, p0, p1, p2); break;
    default: std::snprintf(buf, sizeof buf, format, p0, p1, p2, p3); break;
  }
  return buf;
}

std::string format(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// A missing stock counts as an ordinary one, so the VOL pane then keeps the 股 suffix on its unit
// label.
bool isIndexWithoutVolume(const std::shared_ptr<JQStock>& stock) {
  return stock && (stock->code() == "800000" || stock->code() == "800100");
}

}  // namespace

// ---- VOL ----

JWQKlineIndicatorVOLView::JWQKlineIndicatorVOLView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 1) {
  // Called from this constructor and not the base's, because during base construction a virtual
  // call would not reach this class's aryHeaderTitle. The other panes do the same for their
  // titles.
  updateHeaderLayout();
}

Rect JWQKlineIndicatorVOLView::graphRect() const {
  if (headerView()) return JWQKlineIndicatorView::graphRect();
  const double W = bounds().width(), H = bounds().height();
  // Without a header the graph gives up 8 points at its high-y end, which is the top edge on
  // screen; drawHorizontalLine fills that strip.
  return {graphMarginLeft(), 0, W - graphMarginLeft() - graphMarginRight(), H - 8};
}

std::vector<std::string> JWQKlineIndicatorVOLView::aryHeaderTitle() const { return titlesPerParameter(1, "MAVOL%d:"); }

// Bars grow from zero, so the low end is fixed at 0 and only the high end is searched for. With no
// data source, no valid item or a highest volume of 0, the previous range stays in force.
void JWQKlineIndicatorVOLView::updateHighestLowestValue() {
  if (!dataSource()) return;
  const auto& items = dataSource()->aryCachedVisibleItems();
  const auto range =
      JWQChartCommon::getHighestValue(items, nullptr, nullptr, JWQChartCommon::volume, JWQChartCommon::priceValidForChartCoordinate);
  if (!range || range->isEmpty() || range->highest == 0) return;
  double high = static_cast<double>(range->highest);
  double averagesHigh = 0, averagesLow = 0;
  // An average can top every visible bar, since it may reach back to larger earlier volumes. With
  // a highest bar of 900 and a highest average of 1200 the range is 0 to 1200. If there are no
  // averages, the bars alone set it.
  if (JQKlineIndicatorCalculator::getHighestValue(averagesHigh, averagesLow, items, 1, klinedraw::setting(1).get()) &&
      averagesHigh != 0)
    high = std::max(high, averagesHigh);
  setValueRange(0, high);
}

// The volume that one point of height stands for: a highest value of 5000.7 over 100 points gives
// 50. The fallback of 0 is what volumeBars tests before it divides by this.
double JWQKlineIndicatorVOLView::volumePerPoint() const {
  const double T = std::trunc(highestValue());
  return chartnum::divideOr(T, valueLabelRect().height(), 0);
}

uint64_t JWQKlineIndicatorVOLView::volumeAtHeight(double points) const {
  // T × points / L rather than (T / L) × points: whole grid steps come out
  // whole instead of a hair below.
  const double T = std::trunc(highestValue());
  return chartnum::saturate<uint64_t>(chartnum::divideOr(T * points, valueLabelRect().height(), 0));
}

// The unit comes from the volume one grid step up. The labels, the header texts and the cross-hair
// value all take it from here, so they stay comparable with each other.
uint64_t JWQKlineIndicatorVOLView::volumeUnit() const { return jwHundredUnitForValue(volumeAtHeight(kGridGap)); }

// Builds one rectangle per drawable volume, split by colour. Drawing strokes the rectangles one
// point wider than they are, so the widths here are one point short on purpose. Future items end
// the run, while items of another type are only passed over.
JWQKlineIndicatorVOLView::Bars JWQKlineIndicatorVOLView::volumeBars() const {
  Bars bars;
  const double P = volumePerPoint();
  if (!(P > 0) || !dataSource()) return bars;
  const auto& items = dataSource()->aryCachedVisibleItems();
  const auto& xs = dataSource()->aryItemCenterX();
  const Rect g = graphRect();
  int64_t d = chartnum::saturate<int64_t>(dataSource()->itemDisplayWidth());
  if (d == 0) d = 1;
  // b is the bar's width on screen. A display width of 5 gives b = 5, a rectangle 4 wide starting
  // 2 points left of the centre. A display width of 1 is widened to b = 2 when the item has more
  // than 3 points of room; otherwise the rectangle has no width and the stroke alone shows it.
  const int64_t b = d + (d < 2 && dataSource()->itemWidth() > static_cast<double>(d) + 2 ? 1 : 0);
  // An item that closes where it opened is coloured by its close against the previous close, and
  // if those match too it keeps the last colour. Open 10, close 10 after a close of 12 is falling.
  // The starting 0 makes a flat first item with a nonzero price rising.
  uint32_t previousClose = 0;
  bool rising = true;
  for (size_t i = 0; i < drawableCount(); ++i) {
    const auto& any = items[i];
    if (any && any->itemType() == JQChartDataItemTypeFuture) break;
    if (!isExactlyKLineItem(any.get())) continue;
    const auto& item = static_cast<const JQKLineItem&>(*any);
    const uint32_t open = item.openPrice(), close = item.price();
    if (close > open) {
      rising = true;
    } else if (close < open) {
      rising = false;
    } else if (close != previousClose) {
      rising = close > previousClose;
    }
    previousClose = close;
    // This test comes after the colour state is updated, so an item without volume draws no bar
    // but still serves as the previous close for the next one.
    if (item.volume() == 0 || !std::isfinite(xs[i])) continue;
    // A small volume still shows as one point: at 50 per point, a volume of 500 is 10 points high
    // and a volume of 20 is raised from 0.4 to 1.
    const double height = std::max(static_cast<double>(item.volume()) / P, 1.0);
    const Rect bar{g.minX() + std::trunc(xs[i]) - static_cast<double>(b / 2), g.minY(), static_cast<double>(b - 1), height};
    (rising ? bars.rising : bars.falling).push_back(bar);
  }
  return bars;
}

// Label boxes are measured down from the top of the pane, while grid lines are measured up from
// the bottom. Hence the H − step, with 5 more taken off to centre the 10-point box on its line.
std::vector<JWQKlineIndicatorView::ValueLabel> JWQKlineIndicatorVOLView::valueLabels() const {
  const Rect L = valueLabelRect();
  const double H = bounds().height();
  const uint64_t unit = volumeUnit();
  std::vector<ValueLabel> labels;
  std::string unitText = jwHundredUnitStringForUnit(unit);
  if (!isIndexWithoutVolume(dataSource() ? dataSource()->stock() : nullptr)) unitText += uikit::localized("股");
  labels.push_back({{L.x(), H - 10, L.width(), 10}, unitText});
  // gridLineYs has at least the line at 0, so the subtraction cannot wrap around. That bottom line
  // carries the unit text in place of a number.
  const size_t n = gridLineYs().size() - 1;
  for (size_t k = 1; k <= n; ++k) {
    const double step = kGridGap * static_cast<double>(k);
    double top = H - 5 - step;
    // Keeps the topmost label from climbing out of the label column. With a pane of 100 points and
    // a column of 86, the column starts at 14, so a label due at 10 is put at 13.
    if (k == n && top < H - L.height()) top = H - L.height() - 1;
    labels.push_back({{L.x(), top, L.width(), 10}, jwHundredUnitStringForValue(volumeAtHeight(step), unit, 3)});
  }
  return labels;
}

// The bars are drawn in this step because the base draws the indicator lines after it, which puts
// the average lines on top of the bars.
void JWQKlineIndicatorVOLView::drawHorizontalLine(uikit::GraphicsContext& context) {
  const auto& theme = JWTheme::currentTheme();
  const double W = bounds().width(), H = bounds().height();
  if (!headerView()) {
    context.setFillColor(theme.chartTimelineBarColor());
    context.fillRect({0, H - 8, W, 8});
  }
  const Rect g = graphRect();
  Path grid;
  for (double y : gridLineYs()) {
    grid.moveTo({g.minX(), y});
    grid.lineTo({g.maxX(), y});
  }
  // Grid and bars are upright rectangles: drawn unsmoothed, they look the
  // same at a fraction of the cost.
  context.setShouldAntialias(false);
  context.setStrokeColor(theme.chartGridColor());
  context.setLineWidth(1);
  context.setLineDash(0, {});
  context.strokePath(grid);
  // With no items only the strip and the grid appear, without labels. Smoothing is switched back
  // on before leaving, since the indicator lines use the same context next.
  if (drawableCount() == 0) {
    context.setShouldAntialias(true);
    return;
  }

  // A bar filled and stroked with a 1-point line covers its rectangle grown
  // by half a point all round: the same as one butt-capped vertical segment
  // through its middle, one point wider than the rectangle. Segments, since
  // rasterising a fill of many rectangles costs far more than the strokes.
  const auto bars = volumeBars();
  // One line width serves the whole path because volumeBars gives every rectangle the same width:
  // 4 wide is stroked at 5. The half points added at each end stand for the outline that a butt
  // cap does not draw.
  auto draw = [&](const std::vector<Rect>& rects, const uikit::Color& color) {
    if (rects.empty()) return;
    Path path;
    for (const auto& r : rects) {
      const double x = r.minX() + r.width() / 2;
      path.moveTo({x, r.minY() - 0.5});
      path.lineTo({x, r.maxY() + 0.5});
    }
    context.setStrokeColor(color);
    context.setLineWidth(rects.front().width() + 1);
    context.setLineCap(uikit::LineCap::Butt);
    context.strokePath(path);
  };
  draw(bars.rising, theme.chartValueIncreasedColor());
  draw(bars.falling, theme.chartValueDecreasedColor());
  context.setShouldAntialias(true);
  context.setLineWidth(1);
  drawValueLabels(context, valueLabels());
}

// Gives a value in the chosen unit with fewer decimals as it grows: 12.3456 becomes 12.346,
// 1234.567 becomes 1234.57 and 12345.67 becomes 12345.7. A missing value gives an empty text, and
// a unit of 0 is taken as 1 to avoid dividing by zero.
std::string JWQKlineIndicatorVOLView::headerValueText(double value, uint64_t unit) {
  if (klinedraw::isNoValue(value)) return "";
  const double v = value / static_cast<double>(unit == 0 ? 1 : unit);
  return format(v >= 10000 ? "%.1f" : v >= 1000 ? "%.2f" : "%.3f", v);
}

// Differs from the base only in the texts, which are scaled to the unit of the labels. An index
// outside the visible items, an empty item or an item without VOL results passes nullopt to the
// header instead of texts.
void JWQKlineIndicatorVOLView::updateHeaderStatusWithItemAtIndex(int32_t index) {
  const auto header = indicatorHeader();
  if (!header) return;
  const JQChartItems* items = dataSource() ? &dataSource()->aryCachedVisibleItems() : nullptr;
  if (!items || index < 0 || index == INT32_MAX || static_cast<size_t>(index) >= items->size() || !(*items)[index]) {
    header->updateButtonDetailLabelWithValue(std::nullopt);
    return;
  }
  const auto& results = (*items)[index]->dicIndicatorItems();
  const auto it = results.find(1u);
  if (it == results.end() || !it->second) {
    header->updateButtonDetailLabelWithValue(std::nullopt);
    return;
  }
  const uint64_t unit = volumeUnit();
  std::vector<std::string> texts;
  for (double v : it->second->aryValue()) texts.push_back(headerValueText(v, unit));
  header->updateButtonDetailLabelWithValue(texts);
}

// y counts down from the top of the pane. The answer is in label units, not raw volume: with a
// pane of 100 points, a graph of 86, a highest value of 8600 and a unit of 100, y = 57 gives 43 ×
// 86 / 86 = 43.
double JWQKlineIndicatorVOLView::leftValueAtYPosition(double y) const {
  const double H = bounds().height();
  if (headerView() && y <= headerView()->frame().maxY()) return kNoValue;
  // Written as a negation so that a NaN position is turned away as well.
  if (!(y >= 0) || y > H) return kNoValue;
  const double T = std::trunc(highestValue());
  const auto v = chartnum::divide((H - y) * (T / static_cast<double>(volumeUnit())), graphRect().height());
  return v ? *v : kNoValue;
}

// ---- MACD ----

JWQKlineIndicatorMACDView::JWQKlineIndicatorMACDView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 2) {
  updateHeaderLayout();
}

std::optional<std::string> JWQKlineIndicatorMACDView::headerTitle1() const { return title("MACD(%d,%d,%d)", 2, 3); }

std::vector<std::string> JWQKlineIndicatorMACDView::aryHeaderTitle() const { return {"DIF:", "DEA:", "MACD:"}; }

std::optional<double> JWQKlineIndicatorMACDView::zeroLineY() const {
  const Rect g = graphRect();
  if (lowestValue() >= 0) return g.minY();
  const auto u = valuePerPoint();
  if (!u) return std::nullopt;
  const auto below = chartnum::divide(lowestValue(), *u);
  if (!below) return std::nullopt;
  const double z = g.minY() - *below;
  return std::isfinite(z) ? std::optional<double>(z) : std::nullopt;
}

std::vector<double> JWQKlineIndicatorMACDView::macdGridLineYs() const {
  std::vector<double> ys;
  const auto z = zeroLineY();
  if (!z) return ys;
  const Rect g = graphRect();
  // Whole grid steps from the zero line that fall inside the graph.
  const double first = std::ceil((g.minY() - *z) / kGridGap);
  const double last = std::floor((g.maxY() - *z) / kGridGap);
  if (!std::isfinite(first) || !std::isfinite(last) || last < first) return ys;
  // Both ends are included, so the cap allows one line more than kMaxDrawnGridLines.
  const double count = std::min(last - first, static_cast<double>(kMaxDrawnGridLines));
  for (double k = 0; k <= count; ++k) ys.push_back(*z + (first + k) * kGridGap);
  return ys;
}

std::vector<JWQKlineIndicatorView::ValueLabel> JWQKlineIndicatorMACDView::valueLabels() const {
  std::vector<ValueLabel> labels;
  const auto z = zeroLineY();
  const auto ys = macdGridLineYs();
  if (!z || ys.empty()) return labels;
  const Rect L = valueLabelRect();
  const Rect g = graphRect();
  const double H = bounds().height();
  const double u = valuePerPoint().value_or(0);
  for (size_t i = 0; i < ys.size(); ++i) {
    // Turns the lowest line's height above the bottom into a box top measured from the top of the
    // pane, centred on the line. Each later line is one gap higher, so its box top is one gap
    // less.
    const double top0 = H - ys.front() - 5;
    double top = top0 - kGridGap * static_cast<double>(i);
    // Holds each box within the graph's height: with a pane of 100 points and a graph of 86, tops
    // stay between 14 and 90.
    top = std::min(std::max(top, H - g.height()), H - 10);
    // The value is read off the distance from the zero line: with the zero line at 20 and 0.1 per
    // point, a line at 45 reads 2.500 and the zero line reads 0.000.
    labels.push_back({{L.x(), top, L.width(), 10}, format("%-.3f", (ys[i] - *z) * u)});
  }
  return labels;
}

void JWQKlineIndicatorMACDView::drawHorizontalLine(uikit::GraphicsContext& context) {
  if (drawableCount() == 0) return;
  drawGridAndLabels(context, macdGridLineYs());
}

void JWQKlineIndicatorMACDView::drawInContext(uikit::GraphicsContext& context) {
  drawHorizontalLine(context);
  drawIndicatorLine(context, {2});
  drawVerticalMACDBar(context);
}

void JWQKlineIndicatorMACDView::drawVerticalMACDBar(uikit::GraphicsContext& context) {
  const auto s = klinedraw::setting(2);
  if (!s || !klinedraw::lineIsOn(*s, 2)) return;
  const auto u = valuePerPoint();
  const auto z = zeroLineY();
  if (!u || !z || *u == 0) return;
  const auto& items = dataSource()->aryCachedVisibleItems();
  const auto& xs = dataSource()->aryItemCenterX();
  const Rect g = graphRect();
  Path up, down;
  for (size_t i = 0; i < drawableCount(); ++i) {
    const auto& item = items[i];
    // The first empty or invalid item ends the bars altogether; an item that merely lacks a
    // drawable value is skipped further down.
    if (!item || !item->priceValid()) break;
    const auto v = klinedraw::valueOf(*item, 2, 2);
    if (!v || !klinedraw::isDrawable(*v)) continue;
    const double x = xs[i] + g.minX();
    // With a range of −2 to 6 at 0.1 per point, the zero line is at 20: a value of 3 ends at 50,
    // above it, and −1 ends at 10, below it.
    const double y = g.minY() + (*v - lowestValue()) / *u;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    // Gathered into two paths because a path is stroked in one colour. A value of exactly 0 goes
    // with the rising ones.
    Path& path = *v >= 0 ? up : down;
    path.moveTo({x, *z});
    path.lineTo({x, y});
  }
  const auto& theme = JWTheme::currentTheme();
  context.setLineWidth(klinedraw::lineWidth(*s, 2));
  // Upright bars: unsmoothed they only snap to the nearest pixel column.
  context.setShouldAntialias(false);
  if (!up.isEmpty()) {
    context.setStrokeColor(theme.chartValueIncreasedColor());
    context.strokePath(up);
  }
  if (!down.isEmpty()) {
    context.setStrokeColor(theme.chartValueDecreasedColor());
    context.strokePath(down);
  }
  context.setShouldAntialias(true);
}

// ---- KDJ, ARBR, CR, DMA, EMV, RSI ----

JWQKlineIndicatorKDJView::JWQKlineIndicatorKDJView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 3) {
  updateHeaderLayout();
}

// The scale is fixed and ignores the items, so it does not shift while scrolling. A value outside
// it, such as 110, lands beyond the graph rectangle, since drawIndicatorLine does not clamp.
void JWQKlineIndicatorKDJView::updateHighestLowestValue() { setValueRange(0, 100); }
// The first 3 picks the indicator's setting, the second is the number of placeholders in the
// format.
std::optional<std::string> JWQKlineIndicatorKDJView::headerTitle1() const { return title("KDJ(%d,%d,%d)", 3, 3); }
std::vector<std::string> JWQKlineIndicatorKDJView::aryHeaderTitle() const { return {"K:", "D:", "J:"}; }

JWQKlineIndicatorARBRView::JWQKlineIndicatorARBRView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 4) {
  updateHeaderLayout();
}

std::optional<std::string> JWQKlineIndicatorARBRView::headerTitle1() const { return title("ARBR(%d)", 4, 1); }
std::vector<std::string> JWQKlineIndicatorARBRView::aryHeaderTitle() const { return {"AR:", "BR:"}; }

JWQKlineIndicatorCRView::JWQKlineIndicatorCRView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 5) {
  updateHeaderLayout();
}

std::optional<std::string> JWQKlineIndicatorCRView::headerTitle1() const { return title("CR(%d,%d,%d,%d)", 5, 4); }
std::vector<std::string> JWQKlineIndicatorCRView::aryHeaderTitle() const { return {"CR:", "MA1:", "MA2:", "MA3:"}; }

// The button width goes in first, because the base's call ends by laying out the header with
// whatever width is set by then.
void JWQKlineIndicatorCRView::updateHeaderLayout() {
  if (const auto header = indicatorHeader()) header->setButtonWidth(60);
  JWQKlineIndicatorView::updateHeaderLayout();
}

JWQKlineIndicatorDMAView::JWQKlineIndicatorDMAView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 6) {
  updateHeaderLayout();
}

std::optional<std::string> JWQKlineIndicatorDMAView::headerTitle1() const { return title("DMA(%d,%d,%d)", 6, 3); }
std::vector<std::string> JWQKlineIndicatorDMAView::aryHeaderTitle() const { return {"DDD:", "AMA:"}; }

JWQKlineIndicatorEMVView::JWQKlineIndicatorEMVView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 7) {
  updateHeaderLayout();
}

std::optional<std::string> JWQKlineIndicatorEMVView::headerTitle1() const { return title("EMV(%d,%d)", 7, 2); }
std::vector<std::string> JWQKlineIndicatorEMVView::aryHeaderTitle() const { return {"EMV:", "EMVA:"}; }

// Adds a line at value 0 to the base's grid, whose lines start from the lowest value and need not
// meet zero. For a range of −5 to 5 over 100 points it lies at 50.
void JWQKlineIndicatorEMVView::drawHorizontalLine(uikit::GraphicsContext& context) {
  JWQKlineIndicatorView::drawHorizontalLine(context);
  const auto u = valuePerPoint();
  // A flat range has no height per value to divide by, so there is no zero line.
  if (!u || *u == 0) return;
  const Rect g = graphRect();
  const double y = g.minY() + (0 - lowestValue()) / *u;
  if (!std::isfinite(y)) return;
  context.setStrokeColor(JWTheme::currentTheme().chartGridColor());
  context.setLineWidth(1);
  context.strokeLine({g.minX(), y}, {g.maxX(), y});
}

JWQKlineIndicatorRSIView::JWQKlineIndicatorRSIView(const Rect& frame, bool hasHeader)
    : JWQKlineIndicatorView(frame, hasHeader, 8) {
  updateHeaderLayout();
}

// The number of titles follows the setting's parameters, unlike the panes with a fixed list.
std::vector<std::string> JWQKlineIndicatorRSIView::aryHeaderTitle() const { return titlesPerParameter(8, "RSI%d:"); }
