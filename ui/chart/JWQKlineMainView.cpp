/*
 * Turns the root view's visible bars into the candle pane's picture and the texts of its legend. A
 * draw runs from the grid through the candles or the close line to the overlay and last the price
 * labels, and stops early when there is no bar to show. Drawing, labels and the cross-hair reading
 * all use the same lowestValue_ and priceToYRatio_, so the scale has to be current before any of
 * them runs. Graph geometry counts y upwards from the pane's bottom, while label rectangles,
 * buttons and the cross-hair count down from its top. The overlay's type comes from the data
 * source and its units, colours and states from the indicator setting at each use.
 */
#include "ui/chart/JWQKlineMainView.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/core/JQAdditions.h"
#include "ui/chart/JWQKlineArtwork.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Button.h"

using uikit::Path;
using uikit::Point;
using uikit::Rect;

namespace {

std::string format3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// The format must take exactly one int. Text beyond 63 characters is cut off.
std::string formatInt(const char* format, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A setting with fewer units than a title needs shows 0 for the absent ones instead of reading
// past the end.
int settingUnitAt(const JQIndicatorSetting& s, size_t i) { return i < s.aryUnit().size() ? s.aryUnit()[i] : 0; }

}  // namespace

// The margins come first because the zoom buttons are placed from the right margin. No data source
// is set yet, so the header layout done here sees type 0 and only clears the title and names; it
// has to run again once an overlay is known.
JWQKlineMainView::JWQKlineMainView(const Rect& frame, bool hasHeader) : JWQKlineGraphView(frame, PlainView{}) {
  registerKlineArtwork();
  setIsPriceRectOnLeft(true);
  setGraphMarginLeft(40);
  setGraphMarginRight(0);
  if (hasHeader) {
    auto header = JWQChartIndicatorHeaderView::withParentViewBounds(bounds());
    header->setHasInfoButton(true);
    header->setHasZoomButton(true);
    header->setButtonWidth(70);
    setHeaderView(header);
    updateHeaderLayout();
    header->setHasQuoteStatusLabel(true);
  }
  addZoomButtonWithinFrame(frame);
}

// The buttons' actions hold a plain pointer to this pane, and the buttons are shared, so one of
// them could outlive the pane. Removing the targets keeps a late tap from calling into a destroyed
// object.
JWQKlineMainView::~JWQKlineMainView() {
  for (const auto& b : {zoomInButton_, zoomOutButton_})
    if (b) b->removeAllTargets();
}

std::shared_ptr<JWQChartIndicatorHeaderView> JWQKlineMainView::indicatorHeader() const {
  return std::dynamic_pointer_cast<JWQChartIndicatorHeaderView>(headerView());
}

int32_t JWQKlineMainView::indicatorType() const { return dataSource_ ? dataSource_->mainViewIndicatorType() : 0; }
int32_t JWQKlineMainView::chartType() const { return dataSource_ ? dataSource_->chartType() : 0; }

// Zero without a data source, so a caller that has checked for at least one bar may use
// dataSource_ directly. The shorter length keeps one index valid in both arrays.
size_t JWQKlineMainView::drawableCount() const {
  if (!dataSource_) return 0;
  return std::min(dataSource_->aryCachedVisibleItems().size(), dataSource_->aryItemCenterX().size());
}

// Guards the division in yOfPrice. The sign is not checked here; candles and the close line ask
// for a positive ratio themselves.
bool JWQKlineMainView::hasUsableRatio() const {
  return std::isfinite(priceToYRatio_) && std::fabs(priceToYRatio_) >= 1e-8;
}

// ---- geometry ----

Rect JWQKlineMainView::chartRect() const {
  // In flipped space the header lies at the high end of y, so taking its height off leaves the
  // area below it with an unchanged origin.
  const double W = bounds().width(), H = bounds().height();
  return {graphMarginLeft(), bounds().y(), W - graphMarginLeft() - graphMarginRight(), H - headerHeight()};
}

Rect JWQKlineMainView::graphRect() const {
  const double W = bounds().width(), H = bounds().height();
  // The inset applies at the bottom and the top. With a height of 200 and a 20-point header the
  // graph runs from 6 to 174, 6 points short of the header at 180.
  const double inset = headerView() ? 6.0 : 4.0;
  return {graphMarginLeft(), inset, W - graphMarginLeft() - graphMarginRight(), H - headerHeight() - 2 * inset};
}

Rect JWQKlineMainView::priceLabelRect() const {
  const double W = bounds().width(), H = bounds().height();
  const Rect g = graphRect();
  // The column keeps 4 points clear of the graph on either side: a left margin of 40 gives labels
  // 36 points wide starting at 0.
  const double x = isPriceRectOnLeft() ? 0 : W - graphMarginRight() + 4.0;
  const double w = isPriceRectOnLeft() ? graphMarginLeft() - 4.0 : graphMarginRight() - 4.0;
  return {x, g.minY(), w, H - headerHeight() - 2 * g.minY()};
}

std::vector<double> JWQKlineMainView::drawingScale() const {
  return {static_cast<double>(lowestValue_),
          static_cast<double>(highestValue_),
          priceToYRatio_,
          static_cast<double>(horizontalLineGapCount_),
          static_cast<double>(horizontalLineGapPrice_),
          static_cast<double>(horizontalLineFirstPrice_),
          horizontalLineGap_};
}

// The price is in thousandths and the ratio in thousandths per point. With lowest 10000, ratio 20
// and the graph's bottom at 6, price 10400 lies at 6 + 400 / 20 = 26. Prices outside the range are
// not clamped.
std::optional<double> JWQKlineMainView::yOfPrice(double price) const {
  if (!hasUsableRatio()) return std::nullopt;
  const double y = graphRect().minY() + (price - static_cast<double>(lowestValue_)) / priceToYRatio_;
  return std::isfinite(y) ? std::optional<double>(y) : std::nullopt;
}

// The base takes the new frame first, because the scale is worked out from the graph's height,
// which follows the bounds.
void JWQKlineMainView::setFrame(const Rect& frame) {
  JWQKlineGraphView::setFrame(frame);
  updateDrawingParameters();
}

// Two squares side by side, ending at the right margin and the bottom edge: in a frame 320 wide
// without a right margin they start at 244 and 282. The flexible left and top margins keep them in
// that corner when the pane is resized.
void JWQKlineMainView::addZoomButtonWithinFrame(const Rect& frame) {
  const double s = kZoomButtonSize;
  const double x = frame.width() - graphMarginRight() - 2 * s;
  const double y = frame.height() - s;
  auto make = [&](double bx, const char* image, void (JWQKlineMainView::*action)()) {
    auto b = std::make_shared<uikit::Button>(Rect{bx, y, s, s});
    b->setAutoresizingMask(uikit::AutoresizingFlexibleLeftMargin | uikit::AutoresizingFlexibleTopMargin);
    b->setImage(uikit::Image::named(image), uikit::ControlStateNormal);
    b->setImageEdgeInsets({10, 10, 10, 10});
    // The action is captured by value because the parameter is gone by the time the button is
    // tapped.
    b->addTarget([this, action](uikit::Control&) { (this->*action)(); }, uikit::ControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  zoomInButton_ = make(x, "quote_chart_zoom_in", &JWQKlineMainView::zoomIn);
  zoomOutButton_ = make(x + s, "quote_chart_zoom_out", &JWQKlineMainView::zoomOut);
}

void JWQKlineMainView::zoomIn() {
  if (delegate_) delegate_->klineMainViewDidClickZoomWithType(*this, 1);
}

void JWQKlineMainView::zoomOut() {
  if (delegate_) delegate_->klineMainViewDidClickZoomWithType(*this, -1);
}

// ---- drawing ----

void JWQKlineMainView::drawInContext(uikit::GraphicsContext& context) {
  const size_t n = drawableCount();
  if (n < 1) return;
  const auto& theme = JWTheme::currentTheme();
  const Rect g = graphRect();

  Path grid;
  const int64_t lines = std::min<int64_t>(horizontalLineGapCount_, kMaxDrawnGridLines);
  // Both ends are included, so a gap count of 4 draws five lines, the first on the graph's bottom
  // edge.
  for (int64_t i = 0; i <= lines; ++i) {
    const double y = g.minY() + static_cast<double>(i) * horizontalLineGap_;
    if (!std::isfinite(y)) break;
    grid.moveTo({g.minX(), y});
    grid.lineTo({g.maxX(), y});
  }
  // The grid, bodies and wicks lie on whole points, so on whole pixels:
  // smoothing would change nothing there but the cost. Lines keep it.
  context.setShouldAntialias(false);
  context.setStrokeColor(theme.chartGridColor());
  context.setLineWidth(1);
  context.setLineDash(0, {});
  context.strokePath(grid);

  // Smoothing is still off for the candles. Both branches turn it on before anything slanted or
  // round is drawn, and the overlay relies on that.
  if (dataSource_->itemDisplayWidth() > 0) {
    drawCandles(context, n);
    context.setShouldAntialias(true);
  } else {
    context.setShouldAntialias(true);
    drawCloseLine(context, n);
  }
  // Drawn after the bars so that the overlay lies on top of them.
  drawMainIndicatorInContext(context);

  const auto labels = priceLabels();
  // The label rectangles count from the pane's top, so the text is drawn with the flip undone.
  drawTextUnflipped(context, [&] {
    uikit::TextStyle style;
    style.font = theme.chartFont();
    style.color = theme.chartValueNormalColor0();
    style.alignment = isPriceRectOnLeft() ? uikit::TextAlignment::Right : uikit::TextAlignment::Left;
    style.lineBreak = uikit::LineBreakMode::CharWrap;
    const uikit::Font font = style.font;
    for (const auto& label : labels) {
      // Each fit starts from the theme's font again; otherwise one long label would shrink all
      // that follow it.
      style.font = JWTheme::fontFitting(font, label.text, label.rect.width());
      context.drawText(label.text, label.rect, style);
    }
  });
}

std::vector<JWQKlineMainView::PriceLabel> JWQKlineMainView::priceLabels() const {
  std::vector<PriceLabel> out;
  const Rect L = priceLabelRect();
  const double H = bounds().height();
  // Centres a label 10 points high on the bottom grid line. With height 200 and the graph's bottom
  // at 6, top0 is 189, so the label's middle is at 194, which is 6 in flipped space.
  const double top0 = H - (L.y() + 10.0) + 5.0;
  out.push_back({{L.x(), top0, L.width(), 10}, format3(static_cast<double>(lowestValue_) / 1000.0)});
  // The same cap as for the grid, so labels and lines stay paired.
  const int64_t lines = std::min<int64_t>(horizontalLineGapCount_, kMaxDrawnGridLines);
  for (int64_t i = 1; i <= lines; ++i) {
    const double top = top0 - static_cast<double>(i) * horizontalLineGap_;
    const double price =
        static_cast<double>(horizontalLineFirstPrice_) + static_cast<double>(i) * static_cast<double>(horizontalLineGapPrice_);
    out.push_back({{L.x(), top, L.width(), 10}, format3(price / 1000.0)});
  }
  return out;
}

// Sorts each bar into a rising or falling path pair, then strokes and fills the paths in one go.
// Coordinates are cut to whole points because smoothing is off while this runs.
void JWQKlineMainView::drawCandles(uikit::GraphicsContext& context, size_t count) {
  const auto& items = dataSource_->aryCachedVisibleItems();
  const auto& xs = dataSource_->aryItemCenterX();
  const Rect g = graphRect();
  // A display width below one point gives w 0: the body covers the column
  // just left of the centre and the wicks start at its edges.
  const int64_t w = chartnum::saturate<int64_t>(dataSource_->itemDisplayWidth());
  // A width of 5 gives a body from 2 points left of the centre to 2 points right of it; the
  // one-point outline brings it to 5. An even width such as 6 reaches 3 left and 2 right.
  const int64_t half = w / 2;
  const double bodyWidth = static_cast<double>(w - 1);
  // Wicks start one point off a body that has width, clear of its outline; a body without width
  // needs no such gap.
  const double e = bodyWidth > 0 ? 1.0 : 0.0;
  const double ratio = priceToYRatio_;
  // Without a positive, finite ratio nothing can be placed by price: bodies then sit on the bottom
  // edge and wicks are left out.
  const bool scaled = ratio > 0 && std::isfinite(ratio);
  const double lowest = static_cast<double>(lowestValue_);
  auto offset = [&](uint32_t price) {
    const double d = std::floor((static_cast<double>(price) - lowest) / ratio);
    return std::isfinite(d) ? d : 0.0;
  };

  Path risingBodies, risingWicks, fallingBodies, fallingWicks;
  // Carried from bar to bar to colour a bar whose open equals its close. It is rising if it closed
  // above the last drawn candle, falling if below, and keeps that candle's colour if equal.
  // Skipped slots leave both values alone.
  uint32_t previousClose = 0;
  bool rising = true;
  for (size_t i = 0; i < count; ++i) {
    const auto& any = items[i];
    // The static_cast below is valid only for this exact type, so other items are passed over.
    if (!isExactlyKLineItem(any.get())) continue;
    const auto& item = static_cast<const JQKLineItem&>(*any);
    // An invalid price ends the candles altogether, whereas a slot without real data skips just
    // itself.
    if (!item.priceValid()) break;
    // A slot the server sent no bar for holds only a carried price: no
    // candle is made up for it.
    if (!item.hasRealData()) continue;
    const uint32_t open = item.openPrice(), close = item.price();
    if (close > open) {
      rising = true;
    } else if (close < open) {
      rising = false;
    } else if (close != previousClose) {
      rising = close > previousClose;
    }
    previousClose = close;

    const double cx = std::trunc(xs[i]);
    if (!std::isfinite(cx)) continue;
    const uint32_t bodyLow = std::min(open, close);
    double bottomOffset = 0, height = 0;
    if (scaled) {
      // A body reaching below the axis starts at the bottom edge.
      bottomOffset = std::max(0.0, offset(bodyLow));
      // Prices are unsigned, so the smaller is taken from the larger to avoid wrapping.
      height = std::floor(static_cast<double>(close > open ? close - open : open - close) / ratio);
      if (!std::isfinite(height)) height = 0;
    }
    // A small move must stay visible: at ratio 20 a change of 10 floors to 0 points and is raised
    // to 2. An unchanged price stays a flat line.
    if (height < 2.0) height = close != open ? 2.0 : 0.0;
    const double bottom = g.minY() + bottomOffset;
    const double top = bottom + height;
    Path& bodies = rising ? risingBodies : fallingBodies;
    bodies.addRect({g.minX() + cx - static_cast<double>(half), bottom, bodyWidth, height});

    if (!scaled) continue;
    Path& wicks = rising ? risingWicks : fallingWicks;
    const double x = g.minX() + cx;
    if (item.highestPrice() > std::max(open, close)) {
      const double wickTop = g.minY() + offset(item.highestPrice());
      const double start = top + e;
      // A wick that would not get past the gap is dropped. With a body top at 40 the wick starts
      // at 41, so a high at 41 draws nothing and a high at 42 draws one point.
      if (wickTop > start) {
        wicks.moveTo({x, std::max(wickTop, start + 1.0)});
        wicks.lineTo({x, start});
      }
    }
    if (item.lowestPrice() < bodyLow) {
      const double wickBottom = g.minY() + offset(item.lowestPrice());
      const double end = bottom - e;
      if (wickBottom < end) {
        wicks.moveTo({x, std::min(wickBottom, end - 1.0)});
        wicks.lineTo({x, end});
      }
    }
  }

  const auto& theme = JWTheme::currentTheme();
  context.setLineDash(0, {});
  context.setLineCap(uikit::LineCap::Square);
  context.setLineJoin(uikit::LineJoin::Miter);
  context.setLineWidth(1);
  context.setStrokeColor(theme.chartValueIncreasedColor());
  // Rising bodies are only outlined. Falling ones are filled and outlined, so both kinds have the
  // same outer size.
  if (!risingBodies.isEmpty()) context.strokePath(risingBodies);
  if (!risingWicks.isEmpty()) context.strokePath(risingWicks);
  context.setFillColor(theme.chartValueDecreasedColor());
  context.setStrokeColor(theme.chartValueDecreasedColor());
  if (!fallingBodies.isEmpty()) {
    context.fillPath(fallingBodies);
    context.strokePath(fallingBodies);
  }
  if (!fallingWicks.isEmpty()) context.strokePath(fallingWicks);
}

// Joins the usable closes in one stroke. Bars without a valid, non-zero price are skipped and the
// line runs straight across them; real data is not asked for, so carried prices count too.
void JWQKlineMainView::drawCloseLine(uikit::GraphicsContext& context, size_t count) {
  if (!(priceToYRatio_ > 0) || !std::isfinite(priceToYRatio_)) return;
  const auto& items = dataSource_->aryCachedVisibleItems();
  const auto& xs = dataSource_->aryItemCenterX();
  const Rect g = graphRect();
  Path line;
  bool started = false;
  for (size_t i = 0; i < count; ++i) {
    const auto& item = items[i];
    if (!item || !item->priceValid() || item->price() == 0) continue;
    // Closes below the axis are held at the graph's bottom edge.
    const double off = std::max(0.0, chartnum::priceDifference(item->price(), lowestValue_) / priceToYRatio_);
    const Point p{g.minX() + xs[i], g.minY() + off};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (started) {
      line.lineTo(p);
    } else {
      line.moveTo(p);
      started = true;
    }
  }
  if (!started) return;
  const auto& theme = JWTheme::currentTheme();
  context.setLineDash(0, {});
  context.setLineCap(uikit::LineCap::Square);
  context.setLineJoin(uikit::LineJoin::Miter);
  context.setLineWidth(1);
  // One colour for the whole line, taken from the stock's direction and not from single bars.
  context.setStrokeColor(dataSource_->isStockRisingUp() ? theme.chartValueIncreasedColor()
                                                         : theme.chartValueDecreasedColor());
  context.strokePath(line);
}

void JWQKlineMainView::drawMainIndicatorInContext(uikit::GraphicsContext& context) {
  const int32_t type = indicatorType();
  // Types 9, 10 and 11 are the MA, BOLL and EMA lines, which share one routine; 12 is SAR. Any
  // other type leaves the candles without an overlay.
  if (type == 9 || type == 10 || type == 11) drawIndicatorInContext(context, type);
  if (type == 12) drawSARIndicatorInContext(context);
}

// Builds one path per switched-on line. Index j selects the state, colour, width and value of the
// same line, so these lists must keep one order.
void JWQKlineMainView::drawIndicatorInContext(uikit::GraphicsContext& context, int32_t type) {
  const size_t n = drawableCount();
  if (type == 0 || n < 1 || !hasUsableRatio()) return;
  const auto s = klinedraw::setting(type);
  if (!s) return;
  const auto& items = dataSource_->aryCachedVisibleItems();
  const auto& xs = dataSource_->aryItemCenterX();
  const Rect g = graphRect();
  for (size_t j = 0; j < s->aryState().size(); ++j) {
    if (!klinedraw::lineIsOn(*s, j)) continue;
    const auto color = klinedraw::lineColor(*s, static_cast<int>(j));
    if (!color) continue;
    Path path;
    bool started = false;
    // The last usable value is carried over bars that have none, which makes the line run flat
    // there instead of breaking. Until a first value turns up no point is added.
    double last = kJQIndicatorNoValueDouble;
    for (size_t i = 0; i < n; ++i) {
      const auto& item = items[i];
      if (!item || !item->priceValid()) break;
      const auto v = klinedraw::valueOf(*item, type, j);
      if (item->hasRealData() && v && klinedraw::isZeroOrNormalFloat(*v)) last = *v;
      if (klinedraw::isNoValue(last)) continue;
      const double x = g.minX() + xs[i];
      const auto y = yOfPrice(klinedraw::thousandthsInSinglePrecision(last));
      // A point that cannot be placed is left out, and the line joins its neighbours.
      if (!y || !std::isfinite(x)) continue;
      if (started) {
        path.lineTo({x, *y});
      } else {
        path.moveTo({x, *y});
        started = true;
      }
    }
    if (!started) continue;
    context.setStrokeColor(*color);
    context.setLineWidth(klinedraw::lineWidth(*s, j));
    context.strokePath(path);
  }
}

// Value 0 of an item is the dot's price and value 1 a state code from 1 to 3 that selects its path
// and colour. Nothing is carried over here: a bar without real data, a value or a known code gets
// no dot.
void JWQKlineMainView::drawSARIndicatorInContext(uikit::GraphicsContext& context) {
  if (indicatorType() != 12) return;
  const auto s = klinedraw::setting(12);
  if (!s || !klinedraw::lineIsOn(*s, 0)) return;
  const size_t n = drawableCount();
  if (n < 1 || !hasUsableRatio()) return;
  const auto& items = dataSource_->aryCachedVisibleItems();
  const auto& xs = dataSource_->aryItemCenterX();
  const Rect g = graphRect();
  Path dots[3];
  for (size_t i = 0; i < n; ++i) {
    const auto& item = items[i];
    if (!item || !item->priceValid()) break;
    if (!item->hasRealData()) continue;
    const auto v = klinedraw::valueOf(*item, 12, 0);
    if (!v || klinedraw::isNoValue(*v)) continue;
    const auto code = klinedraw::valueOf(*item, 12, 1);
    // Saturating keeps a huge value from overflowing the int; it then fails the range check like
    // an absent code, which counts as 0.
    const int state = code ? chartnum::saturate<int>(*code) : 0;
    if (state < 1 || state > 3) continue;
    const double x = g.minX() + xs[i];
    const auto y = yOfPrice(klinedraw::thousandthsInSinglePrecision(*v));
    if (!y || !std::isfinite(x)) continue;
    dots[state - 1].addEllipse({x - 3.0, *y - 3.0, 5.0, 5.0});
  }
  const auto& theme = JWTheme::currentTheme();
  // The order must match the state codes: 1 normal, 2 increased, 3 decreased. The circles are
  // stroked, not filled.
  const uikit::Color colors[3] = {theme.chartValueNormalColor(), theme.chartValueIncreasedColor(),
                                  theme.chartValueDecreasedColor()};
  context.setLineWidth(1);
  for (int k = 0; k < 3; ++k) {
    if (dots[k].isEmpty()) continue;
    context.setStrokeColor(colors[k]);
    context.strokePath(dots[k]);
  }
}

// ---- header and cross-hair ----

std::optional<std::string> JWQKlineMainView::headerTitle1() const {
  // Only BOLL and SAR put their units into a title, for example BOLL(20,2) for units 20 and 2. MA
  // and EMA carry a unit in each line's name instead.
  const int32_t type = indicatorType();
  const auto s = klinedraw::setting(type);
  if (!s) return std::nullopt;
  char buf[96];
  if (type == 10) {
    std::snprintf(buf, sizeof buf, "BOLL(%d,%d)", settingUnitAt(*s, 0), settingUnitAt(*s, 1));
    return std::string(buf);
  }
  if (type == 12) {
    std::snprintf(buf, sizeof buf, "SAR(%d,%d,%d)", settingUnitAt(*s, 0), settingUnitAt(*s, 1), settingUnitAt(*s, 2));
    return std::string(buf);
  }
  return std::nullopt;
}

// One name per line, in the order of the setting's states and colours, since the header matches
// them by position. MA units 5, 10 and 20 give MA5:, MA10: and MA20:.
std::vector<std::string> JWQKlineMainView::aryHeaderTitle() const {
  const int32_t type = indicatorType();
  const auto s = klinedraw::setting(type);
  if (!s) return {};
  std::vector<std::string> titles;
  switch (type) {
    case 9:
      for (int u : s->aryUnit()) titles.push_back(formatInt("MA%d:", u));
      break;
    case 10:
      titles = {"MID:", "UPPER:", "LOWER:"};
      break;
    case 11:
      for (int u : s->aryUnit()) titles.push_back(formatInt("EMA%d:", u));
      break;
    case 12:
      titles = {"BB:"};
      break;
    default:
      break;
  }
  return titles;
}

void JWQKlineMainView::updateHeaderLayout() {
  const auto header = indicatorHeader();
  if (!header) return;
  const int32_t type = indicatorType();
  const auto s = klinedraw::setting(type);
  if (type == 0 || !s) {
    // The setters take the title and the name fields off the header; a
    // relayout here would bring back the names the header still keeps.
    header->setTitle1(std::nullopt);
    header->setAryButtonTitle({});
    return;
  }
  header->setTitle1(headerTitle1());
  header->setTitle1Color(JWTheme::currentTheme().chartValueNormalColor0());
  header->setAryButtonTitle(aryHeaderTitle());
  std::vector<uikit::Color> colors;
  for (const auto& c : s->arySettingColor()) colors.push_back(klinedraw::toColor(c));
  header->setAryButtonTitleColor(colors);
  header->setAryButtonStatus(s->aryState());
  // The relayout comes last, when titles, colours and states are all in place.
  header->updateHeaderLayout();
}

std::string JWQKlineMainView::legendValueText(double value) {
  if (klinedraw::isNoValue(value)) return "";
  const uint32_t t = klinedraw::thousandths(value);
  // Larger numbers give up decimals to keep the text short: 12345 thousandths gets three, 1234560
  // gets two and 12345600 gets one.
  const int decimals = t <= 999999u ? 3 : t <= 9999999u ? 2 : 1;
  return jwPriceDisplayStringWithFractionCount(t, decimals);
}

void JWQKlineMainView::updateHeaderStatusWithItemAtIndex(int32_t index) {
  const auto header = indicatorHeader();
  const int32_t type = indicatorType();
  // A type other than 0 implies a data source, so it is used below without another check.
  if (!header || type == 0) return;
  const auto& items = dataSource_->aryCachedVisibleItems();
  // INT32_MAX, a negative index, one past the end or an empty slot all mean that no bar is under
  // the cross-hair, and the values are taken off the legend.
  if (index == INT32_MAX || index < 0 || static_cast<size_t>(index) >= items.size() || !items[index]) {
    header->updateButtonDetailLabelWithValue(std::nullopt);
    return;
  }
  const auto& results = items[index]->dicIndicatorItems();
  const auto it = results.find(static_cast<unsigned>(type));
  if (it == results.end() || !it->second) {
    header->updateButtonDetailLabelWithValue(std::nullopt);
    return;
  }
  std::vector<std::string> texts;
  for (double v : it->second->aryValue()) {
    texts.push_back(legendValueText(v));
    if (type == 12) break;  // the state code is not shown
  }
  header->updateButtonDetailLabelWithValue(texts);
}

// The legend follows the bar at index while the returned price follows y alone, so a price comes
// back even when no bar is hit.
double JWQKlineMainView::updateCrossInfoOfItemAtIndex(int32_t index, double y) {
  if (dataSource_) updateHeaderStatusWithItemAtIndex(index);
  return leftValueAtYPosition(y);
}

double JWQKlineMainView::leftValueAtYPosition(double y) const {
  if (headerView() && y <= headerView()->frame().maxY()) return kNoValue;
  // Written as a negation so that a y that is not a number is refused as well.
  if (!(y >= 0) || y > frame().maxY()) return kNoValue;
  const double H = bounds().height();
  // The inverse of yOfPrice, in currency units. With height 200, the graph's bottom at 6, lowest
  // 10000 and ratio 20, y 174 is 20 points up the graph, which gives 10400 thousandths, or 10.4.
  const double v =
      (static_cast<double>(lowestValue_) + ((H - y) - graphRect().minY()) * priceToYRatio_) / 1000.0;
  return std::isfinite(v) ? v : kNoValue;
}
