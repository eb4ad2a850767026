/*
 * Turns the calculator's results for the visible items into a pane's scale, grid, labels, lines
 * and header texts. updateHighestLowestValue stores the value range, and both the drawing and the
 * pointer queries derive their scale from it, so it has to run after the items or line states
 * change and before a redraw. Drawing measures y up from the bottom edge, while label boxes and
 * pointer positions count down from the top. A header button writes its state into the indicator's
 * setting, after which the range is recomputed and a redraw requested.
 */
#include "ui/chart/JWQKlineIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/chart/JQKlineIndicatorCalculator.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWTheme.h"

using uikit::Path;
using uikit::Rect;

namespace {

bool gClassIsPriceRectOnLeft = false;  // main thread only

std::string formatValue(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

}  // namespace

bool JWQKlineIndicatorView::classIsPriceRectOnLeft() { return gClassIsPriceRectOnLeft; }
// Only stores the shared flag. Panes that already exist are not touched: valueLabelRect goes by
// each pane's own isPriceRectOnLeft.
void JWQKlineIndicatorView::setClassIsPriceRectOnLeft(bool left) { gClassIsPriceRectOnLeft = left; }

// Uses the plain base constructor because the base's other one would install an ordinary header,
// while indicatorHeader needs the indicator kind. Subclasses call updateHeaderLayout themselves
// once their titles can be reached.
JWQKlineIndicatorView::JWQKlineIndicatorView(const Rect& frame, bool hasHeader, int32_t type)
    : JWQKlineGraphView(frame, PlainView{}), type_(type) {
  setGraphMarginLeft(0);
  setGraphMarginRight(40);
  if (!hasHeader) return;
  auto header = JWQChartIndicatorHeaderView::withParentViewBounds(bounds());
  header->setHasInfoButton(true);
  header->setHasZoomButton(false);
  if (type == 1) header->setButtonWidth(80);
  setHeaderView(header);
}

// Null both without a header and with one of another kind, so callers test the result.
std::shared_ptr<JWQChartIndicatorHeaderView> JWQKlineIndicatorView::indicatorHeader() const {
  return std::dynamic_pointer_cast<JWQChartIndicatorHeaderView>(headerView());
}

// The drawing loops index items and centres together, so the shorter list sets the limit: 5 items
// with 4 centres give 4.
size_t JWQKlineIndicatorView::drawableCount() const {
  if (!dataSource_) return 0;
  return std::min(dataSource_->aryCachedVisibleItems().size(), dataSource_->aryItemCenterX().size());
}

// ---- geometry ----

Rect JWQKlineIndicatorView::graphRect() const {
  const double W = bounds().width(), H = bounds().height();
  // y = 0 is the bottom edge when drawing, so taking the header's height off the rectangle frees
  // the top of the pane.
  return {graphMarginLeft(), 0, W - graphMarginLeft() - graphMarginRight(), H - headerHeight()};
}

Rect JWQKlineIndicatorView::valueLabelRect() const {
  const double W = bounds().width();
  const Rect g = graphRect();
  if (isPriceRectOnLeft()) return {0, 0, graphMarginLeft() - 4, g.height()};
  // Leaves 4 points between graph and labels: a pane 320 wide with a right margin of 40 has its
  // labels at x = 284, 36 wide.
  return {W - graphMarginRight() + 4, 0, graphMarginRight() - 4, g.height()};
}

std::optional<double> JWQKlineIndicatorView::valuePerPoint() const {
  return chartnum::divide(highestValue_ - lowestValue_, graphRect().height());
}

// ---- scale and values ----

void JWQKlineIndicatorView::updateHighestLowestValue() {
  if (!dataSource_) return;
  // Found in locals first, so a failed search, or a high of exactly 0, leaves the previous range
  // in place.
  double high = 0, low = 0;
  if (!JQKlineIndicatorCalculator::getHighestValue(high, low, dataSource_->aryCachedVisibleItems(), type_,
                                                   klinedraw::setting(type_).get()))
    return;
  if (high == 0) return;
  highestValue_ = high;
  lowestValue_ = low;
}

// Also refreshes the header texts, even when the height itself has no value to return.
double JWQKlineIndicatorView::updateCrossInfoOfItemAtIndex(int32_t index, double y) {
  if (headerView()) updateHeaderStatusWithItemAtIndex(index);
  return leftValueAtYPosition(y);
}

void JWQKlineIndicatorView::updateHeaderStatusWithItemAtIndex(int32_t index) {
  const auto header = indicatorHeader();
  if (!header) return;
  const JQChartItems* items = dataSource_ ? &dataSource_->aryCachedVisibleItems() : nullptr;
  if (!items || index == INT32_MAX || index < 0 || static_cast<size_t>(index) >= items->size() || !(*items)[index]) {
    header->updateButtonDetailLabelWithValue(std::nullopt);
    return;
  }
  const auto& results = (*items)[index]->dicIndicatorItems();
  const auto it = results.find(static_cast<unsigned>(type_));
  if (it == results.end() || !it->second) {
    header->updateButtonDetailLabelWithValue(std::nullopt);
    return;
  }
  std::vector<std::string> texts;
  // A missing value becomes an empty text instead of being dropped, so the later texts keep their
  // positions.
  for (double v : it->second->aryValue()) texts.push_back(klinedraw::isNoValue(v) ? "" : formatValue("%.2f", v));
  header->updateButtonDetailLabelWithValue(texts);
}

double JWQKlineIndicatorView::leftValueAtYPosition(double y) const {
  const double H = bounds().height();
  if (headerView() && y <= headerView()->frame().maxY()) return kNoValue;
  if (!(y >= 0) || y > H) return kNoValue;
  const auto perPoint = valuePerPoint();
  if (!perPoint) return kNoValue;
  // With a pane of 100 points, a lowest value of 10 and 0.5 per point, y = 60 gives 40 × 0.5 + 10
  // = 30.
  const double v = (H - y) * *perPoint + lowestValue_;
  return std::isfinite(v) ? v : kNoValue;
}

// ---- drawing ----

void JWQKlineIndicatorView::drawInContext(uikit::GraphicsContext& context) {
  drawHorizontalLine(context);
  drawIndicatorLine(context);
}

// Lines start at the bottom edge, which is always included: a graph three and a half gaps high
// gets four. The cap keeps a huge frame from producing an endless list.
std::vector<double> JWQKlineIndicatorView::gridLineYs() const {
  const Rect g = graphRect();
  const int64_t n = std::clamp<int64_t>(chartnum::saturate<int64_t>(g.height() / kGridGap), 0, kMaxDrawnGridLines);
  std::vector<double> ys;
  for (int64_t k = 0; k <= n; ++k) ys.push_back(g.minY() + kGridGap * static_cast<double>(k));
  return ys;
}

std::vector<JWQKlineIndicatorView::ValueLabel> JWQKlineIndicatorView::valueLabels() const {
  const Rect L = valueLabelRect();
  const double H = bounds().height();
  const double u = valuePerPoint().value_or(0);
  std::vector<ValueLabel> labels;
  const size_t lines = gridLineYs().size();
  for (size_t k = 0; k < lines; ++k) {
    const double step = kGridGap * static_cast<double>(k);
    // The bottom label rests on the pane's edge, the others are centred on their lines, and none
    // starts above the pane: in a pane of 100 points, a step of 50 gives 45 and a step of 98 gives
    // 0.
    const double top = k == 0 ? H - 10 : std::max(0.0, H - step - 5);
    labels.push_back({{L.x(), top, L.width(), 10}, formatValue("%-.2f", lowestValue_ + step * u)});
  }
  return labels;
}

void JWQKlineIndicatorView::drawValueLabels(uikit::GraphicsContext& context, const std::vector<ValueLabel>& labels) const {
  if (labels.empty()) return;
  const auto& theme = JWTheme::currentTheme();
  drawTextUnflipped(context, [&] {
    uikit::TextStyle style;
    style.font = theme.chartFont();
    style.color = theme.chartValueNormalColor0();
    style.alignment = isPriceRectOnLeft() ? uikit::TextAlignment::Right : uikit::TextAlignment::Left;
    style.lineBreak = uikit::LineBreakMode::CharWrap;
    // A line of the chart font is taller than a label's 10-point box: a text
    // in the box at the bottom edge is lifted to end there, or the pane
    // below, drawn later, would cover its lower part.
    const double line = style.font.lineHeight();
    const double H = bounds().height();
    const uikit::Font font = style.font;
    for (const auto& label : labels) {
      Rect r = label.rect;
      // In a pane of 100 points with a line height of 14, a box at 90 is lifted to 86.
      if (r.minY() + std::max(r.height(), line) > H) r.origin.y = std::max(0.0, H - std::max(r.height(), line));
      // Fits from the original font each time, so one long label does not shrink those after it.
      style.font = JWTheme::fontFitting(font, label.text, r.width());
      context.drawText(label.text, r, style);
    }
  });
}

void JWQKlineIndicatorView::drawHorizontalLine(uikit::GraphicsContext& context) {
  drawGridAndLabels(context, gridLineYs());
}

// The labels are not derived from `ys`: valueLabels works out its own positions, so a pane that
// passes other lines needs labels to match.
void JWQKlineIndicatorView::drawGridAndLabels(uikit::GraphicsContext& context, const std::vector<double>& ys) {
  const Rect g = graphRect();
  Path grid;
  for (double y : ys) {
    grid.moveTo({g.minX(), y});
    grid.lineTo({g.maxX(), y});
  }
  // Horizontal lines on whole points: nothing for smoothing to do.
  context.setShouldAntialias(false);
  context.setStrokeColor(JWTheme::currentTheme().chartGridColor());
  context.setLineWidth(1);
  context.setLineDash(0, {});
  context.strokePath(grid);
  context.setShouldAntialias(true);
  drawValueLabels(context, valueLabels());
}

// Strokes one path per line that is switched on, has a colour and is not in `ignored`.
void JWQKlineIndicatorView::drawIndicatorLine(uikit::GraphicsContext& context, const std::set<size_t>& ignored) {
  const size_t m = drawableCount();
  const auto perPoint = valuePerPoint();
  // A nearly flat range is refused, because dividing by so small a scale would throw the points
  // far off the pane.
  if (type_ == 0 || m == 0 || !perPoint || std::fabs(*perPoint) < 1e-8) return;
  const double u = *perPoint;
  const auto s = klinedraw::setting(type_);
  if (!s) return;
  const auto& items = dataSource_->aryCachedVisibleItems();
  const auto& xs = dataSource_->aryItemCenterX();
  const Rect g = graphRect();
  for (size_t j = 0; j < s->aryState().size(); ++j) {
    if (!klinedraw::lineIsOn(*s, j) || ignored.count(j)) continue;
    const auto color = klinedraw::lineColor(*s, static_cast<int>(j));
    if (!color) continue;
    Path path;
    bool started = false;
    // The last drawable value is carried over gaps: 3, nothing, 5 is drawn as 3, 3, 5. Items
    // before the first value add no point.
    double value = kJQIndicatorNoValueDouble;
    for (size_t i = 0; i < m; ++i) {
      const auto& item = items[i];
      // An empty or invalid item ends the line here instead of being bridged.
      if (!item || !item->priceValid()) break;
      if (item->hasRealData() || readsValuesWithoutRealData()) {
        const auto v = klinedraw::valueOf(*item, type_, j);
        if (v && klinedraw::isDrawable(*v)) value = *v;
      }
      if (klinedraw::isNoValue(value)) continue;
      const double x = g.minX() + xs[i];
      // The reverse of leftValueAtYPosition: with a lowest value of 10 and 0.5 per point, 30 lies
      // 40 points above the bottom.
      const double y = g.minY() + (value - lowestValue_) / u;
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      if (started) {
        path.lineTo({x, y});
      } else {
        path.moveTo({x, y});
        started = true;
      }
    }
    if (!started) continue;
    context.setStrokeColor(*color);
    context.setLineWidth(klinedraw::lineWidth(*s, j));
    context.strokePath(path);
  }
}

// ---- header ----

void JWQKlineIndicatorView::updateHeaderLayout() {
  const auto header = indicatorHeader();
  if (!header) return;
  header->setTitle1(headerTitle1());
  header->setTitle1Color(JWTheme::currentTheme().chartValueNormalColor0());
  header->setAryButtonTitle(aryHeaderTitle());
  if (const auto s = klinedraw::setting(type_)) {
    std::vector<uikit::Color> colors;
    for (const auto& c : s->arySettingColor()) colors.push_back(klinedraw::toColor(c));
    header->setAryButtonTitleColor(colors);
    header->setAryButtonStatus(s->aryState());
  }
  // Comes last, once titles, colours and states are in place. Without a setting the header keeps
  // the colours and states it had.
  header->updateHeaderLayout();
}

// The state is written first, because the range search is given the setting, and the range is
// renewed before the redraw that uses it. An index outside the setting's lines changes no state,
// but the delegate is still told.
void JWQKlineIndicatorView::chartHeaderViewDidChangedButtonStatus(JWQChartHeaderView&, int32_t status, int32_t index) {
  if (const auto s = klinedraw::setting(type_)) {
    if (index >= 0 && static_cast<size_t>(index) < s->aryState().size())
      s->aryState()[static_cast<size_t>(index)] = status;
  }
  if (delegate_) delegate_->indicatorViewDidChangedIndicatorLineState(*this, status == 1, index);
  updateHighestLowestValue();
  setNeedsDisplay(true);
}

// The pane does not remove itself; closing is left to the delegate.
void JWQKlineIndicatorView::chartHeaderViewDidClickedCloseBtn(JWQChartHeaderView&) {
  if (delegate_) delegate_->indicatorViewDidClickedCloseButton(this);
}
