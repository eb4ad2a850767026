/*
 * Draws the cross-hair layer over a chart: value boxes at the edges, the two lines, up to two
 * dots, a detail panel and a dot shown for a limited time. Static helpers turn prices, volumes and
 * times into texts and rows, and drawInContext puts them on screen from the stored cross point,
 * value texts and sizes. The cross point, the dots and the panel frame count y upward from the
 * bottom edge, while boxes and panel rows are laid out with y downward and drawn through
 * drawTextUnflipped. A negative coordinate means that there is nothing to show there.
 */
#include "ui/chart/JWQCrossInfoView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQCalendar.h"
#include "platform/MainQueue.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/Palette.h"

using uikit::Color;
using uikit::Point;
using uikit::Rect;
using uikit::Size;

namespace {

const Color kValueBoxFill = uikit::palette::kChartValueBoxFill;
const Color kValueBoxBorder = uikit::palette::kChartValueBoxBorder;
constexpr double kTextLineHeight = 10;

std::string price3(uint32_t price) { return jwPriceDisplayStringWithFractionCount(price, 3); }

// Compares whole thousandths, so equality is exact. A last close of 0 has no special case here;
// changeTexts handles that itself.
JWQCrossInfoView::ColorClass classOf(uint32_t price, uint32_t lastClose) {
  if (price == lastClose) return JWQCrossInfoView::kNormal;
  return price > lastClose ? JWQCrossInfoView::kRising : JWQCrossInfoView::kFalling;
}

// One line in the chart font, made smaller when the text is wider than
// `fitWidth`: the font that stands in for Helvetica here is wider, and a
// price cut short would read as another price.
uikit::TextStyle textStyle(const Color& color, uikit::TextAlignment alignment, const std::string& text,
                           double fitWidth) {
  uikit::TextStyle style;
  style.font = JWTheme::currentTheme().chartFont();
  const double width = style.font.sizeOfText(text).width;
  // Scales the font by the ratio of widths: a text 40 wide at 10 points, with 32 to fit, gets 8
  // points. The size stops at 5 points, and what is still too wide then is clipped. A fitWidth of
  // 0 or less leaves the font alone.
  if (fitWidth > 0 && width > fitWidth) style.font = style.font.withSize(std::max(5.0, style.font.pointSize * fitWidth / width));
  style.color = color;
  style.alignment = alignment;
  style.lineBreak = uikit::LineBreakMode::Clip;
  style.numberOfLines = 1;
  return style;
}

// The value column of a panel row leaves the label column (29 points and
// its inset) free.
constexpr double kLabelColumn = 30;

Color colorOfClass(JWQCrossInfoView::ColorClass c) {
  const auto& theme = JWTheme::currentTheme();
  switch (c) {
    case JWQCrossInfoView::kRising:
      return theme.chartValueIncreasedColor0();
    case JWQCrossInfoView::kFalling:
      return theme.chartValueDecreasedColor0();
    default:
      return theme.chartValueNormalColor0();
  }
}

}  // namespace

JWQCrossInfoView::JWQCrossInfoView(const Rect& frame) : JWQChartAbstractView(frame) {}

JWQCrossInfoView::~JWQCrossInfoView() = default;

// Hands out one view shared by all callers, reset on each call so that the cross-hair of its
// previous user does not show up in the next chart. The info item, the calendar, the dot colours
// and a running animated dot are not reset here.
std::shared_ptr<JWQCrossInfoView> JWQCrossInfoView::iOSCrossInfoView() {
  // Never destroyed: it may still be in a view tree when the process ends.
  static auto* shared = new std::shared_ptr<JWQCrossInfoView>([] {
    auto view = std::make_shared<JWQCrossInfoView>(Rect{0, 0, 100, 100});
    // A clear background lets the chart underneath show through.
    view->setBackgroundColor(Color::clear());
    return view;
  }());
  auto& view = **shared;
  // Off the view on both axes: valueBoxes, drawDots and drawDetailItem then return early, and
  // neither line falls inside crossRect.
  view.crossPoint_ = {-10, -10};
  view.leftValue_.reset();
  view.bottomValue_.reset();
  view.rightValue_.reset();
  // Zero sizes hide the value boxes and let crossRect cover the full bounds.
  view.leftValueSize_ = view.bottomValueSize_ = view.rightValueSize_ = Size{};
  view.dot1Y_ = view.dot2Y_ = -10;
  view.showDots_ = view.showValueLabel_ = view.showCrossLine_ = view.showDetailInfo_ = true;
  return *shared;
}

// These four supply no style; the drawing code below builds its styles with textStyle.
std::optional<uikit::TextStyle> JWQCrossInfoView::textLabelAttributesWithType(int32_t) { return std::nullopt; }
std::optional<uikit::TextStyle> JWQCrossInfoView::headerTextAttributes() { return std::nullopt; }
std::optional<uikit::TextStyle> JWQCrossInfoView::leftColumnTextAttributes() { return std::nullopt; }
std::optional<uikit::TextStyle> JWQCrossInfoView::rightColumnTextAttributesWithType(int32_t) { return std::nullopt; }

// Only switching on asks for a redraw here; switching off shows at the next redraw from elsewhere.
void JWQCrossInfoView::setShowDetailInfo(bool v) {
  showDetailInfo_ = v;
  if (v) setNeedsDisplay(true);
}

// Shows a dot at `point` for `seconds`, independent of the cross point and of showDots_. A
// negative coordinate removes the current dot instead. Without a colour nothing is drawn, though
// the timer still runs.
void JWQCrossInfoView::animateDotOnPoint(Point point, std::optional<Color> color, double seconds) {
  if (point.x < 0 || point.y < 0) {
    stopAnimateDot();
    return;
  }
  animateDotPoint_ = point;
  animateDotColor_ = color;
  setNeedsDisplay(true);
  // Assigning cancels the hide armed for an earlier dot.
  animateDotTimer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(seconds), [this] {
    animateDotPoint_ = {-1, -1};
    setNeedsDisplay(true);
  });
}

// Cancels the timer as well, so no later redraw comes from a dot that is already gone.
void JWQCrossInfoView::stopAnimateDot() {
  animateDotTimer_.cancel();
  animateDotPoint_ = {-1, -1};
  setNeedsDisplay(true);
}

// ---- geometry and texts ----

Size JWQCrossInfoView::suggestSizeWithCrossInfoType(int32_t type) {
  if (type == 0) return {80, 112};
  if (type == 1) return {80, 100};
  return {};
}

// Puts the panel at the top of the view, beside the left value box, and moves it to the right side
// when the cross point would be under it or within 10 points of it. With a view 300 wide, a left
// box of 40, no right box and a panel of 80, a cross point below x = 130 moves the panel from x =
// 40 to x = 220. An offset under 10 snaps to 0; the negated comparison also catches NaN.
Rect JWQCrossInfoView::detailInfoItemRect(Size size, int32_t infoType, Size leftValueSize, Size rightValueSize,
                                          Point crossPoint) {
  const Size panel = suggestSizeWithCrossInfoType(infoType);
  double x = leftValueSize.width;
  if (crossPoint.x < leftValueSize.width + panel.width + 10) x = size.width - panel.width - rightValueSize.width;
  double y = size.height - panel.height;
  if (!(x >= 10)) x = 0;
  if (!(y >= 10)) y = 0;
  return {x, y, panel.width, panel.height};
}

Rect JWQCrossInfoView::detailInfoItemRect() const {
  return detailInfoItemRect(bounds().size, infoItem_.infoType, leftValueSize_, rightValueSize_, crossPoint_);
}

// The plot area left between the side boxes and above the bottom box, with y upward: the bottom
// box takes its height from the low end of y.
Rect JWQCrossInfoView::crossRect() const {
  const Size s = bounds().size;
  return {leftValueSize_.width, bottomValueSize_.height, s.width - leftValueSize_.width - rightValueSize_.width,
          s.height - bottomValueSize_.height};
}

// Both lists need eight entries in matching places, because detailPanel indexes them by row number
// and shares rows 4 to 7 between the two panels. The texts are localized once, on first use.
const std::vector<std::string>& JWQCrossInfoView::aryLabel(int32_t infoType) {
  static const std::vector<std::string> kline = [] {
    std::vector<std::string> v;
    for (const char* s : {"开盘", "最高", "最低", "收盘", "涨跌额", "涨跌幅", "成交量", "成交额"}) v.push_back(uikit::localized(s));
    return v;
  }();
  static const std::vector<std::string> minute = [] {
    std::vector<std::string> v;
    for (const char* s : {"时间", "价格", "均价"}) v.push_back(uikit::localized(s));
    // Fills index 3, which the minute panel does not draw, so that the change and volume labels
    // keep the same indices as in the K-line list.
    v.push_back("占位符");
    for (const char* s : {"涨跌额", "涨跌幅", "成交量", "成交额"}) v.push_back(uikit::localized(s));
    return v;
  }();
  return infoType == 1 ? minute : kline;
}

// Weekdays count from 1 for Sunday to 7 for Saturday; other numbers give an empty string.
std::string JWQCrossInfoView::weekDayStringWithType(int weekday) {
  static const char* const kNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  if (weekday < 1 || weekday > 7) return "";
  return uikit::localized(kNames[weekday - 1]);
}

// The chart type picks the format: 1 gives the time alone, 2 to 5 the date with its weekday, 6 to
// 11 month, day and time. Type 11 needs the day although it is a minute chart. Other types give an
// empty string.
std::string JWQCrossInfoView::bottomValueStringWithTime(uint32_t time, int chartType, const JQCalendar& calendar) {
  const auto c = calendar.components(time);
  if (chartType == 1) return fmt::format("{:02}:{:02}", c.hour, c.minute);
  if (chartType >= 2 && chartType <= 5) {
    static const char* const kDays[] = {"日", "一", "二", "三", "四", "五", "六"};
    // A weekday out of range drops only the last part, and the table is not read out of bounds.
    if (c.weekday >= 1 && c.weekday <= 7)
      return fmt::format("{:02}/{:02}/{:02}/{}", c.year, c.month, c.day, kDays[c.weekday - 1]);
    return fmt::format("{:02}/{:02}/{:02}", c.year, c.month, c.day);
  }
  if (chartType >= 6 && chartType <= 11) return fmt::format("{:02}/{:02} {:02}:{:02}", c.month, c.day, c.hour, c.minute);
  return "";
}

// Gives the signed change and its percentage. A close of 10500 against 10000 gives "+0.500" and
// "+5.000%". Without a last close there is no reference, so both texts are zero and the class is
// normal.
std::pair<std::string, std::string> JWQCrossInfoView::changeTexts(uint32_t closePrice, uint32_t lastClosePrice,
                                                                  ColorClass* colorClass) {
  if (lastClosePrice == 0) {
    if (colorClass) *colorClass = kNormal;
    return {"0.000", "0.000%"};
  }
  if (colorClass) *colorClass = classOf(closePrice, lastClosePrice);
  // Signed before dividing: a close below the last close must not wrap.
  const double change = static_cast<double>(chartnum::priceDifference(closePrice, lastClosePrice)) / 1000.0;
  // Returns early so that an unchanged price reads "0.000", not "+0.000".
  if (change == 0) return {"0.000", "0.000%"};
  const double percent = chartnum::divideOr(change * 100, lastClosePrice / 1000.0, 0);
  return {fmt::format("{:+.3f}", change), fmt::format("{:+.3f}%", percent)};
}

std::string JWQCrossInfoView::volumeText(uint64_t v, uint64_t* unitOut) {
  // At least 1, because the unit is a divisor below.
  const uint64_t u = std::max<uint64_t>(1, jwHundredUnitForValue(v));
  if (unitOut) *unitOut = u;
  const uint64_t q = v % u;
  const double number = static_cast<double>(v) / static_cast<double>(u);
  std::string text;
  // Units are 1, 10,000 or 100,000,000: only the last two have the three
  // decimal digits looked at below.
  if (u < 1000 || q == 0) {
    text = fmt::format("{:.0f}", number);
  } else {
    const uint64_t tenth = u / 10, hundredth = u / 100, thousandth = u / 1000;
    const uint64_t d1 = q / tenth;
    const uint64_t d2 = (q % tenth) / hundredth;
    const uint64_t d3 = ((q % tenth) % hundredth) / thousandth;
    // A remainder too small for the first two digits also lands here: 10,001 reads 1.000, which
    // tells it from an exact 10,000, shown as 1. Above 1000 units two decimals do, so 12,345,670
    // reads 1234.57.
    if (d3 != 0 || (d1 == 0 && d2 == 0)) {
      text = number > 1000 ? fmt::format("{:.2f}", number) : fmt::format("{:.3f}", number);
    } else if (d2 != 0) {
      text = fmt::format("{:.2f}", number);
    } else {
      text = fmt::format("{:.1f}", number);
    }
  }
  // The share suffix is left off for a volume of 0.
  return text + jwHundredUnitStringForUnit(u) + (v == 0 ? std::string() : uikit::localized("股"));
}

// The turnover comes in thousandths, so the unit is chosen from turnover / 1000 and the number is
// divided by 1000 as well. The volume's unit sets only the decimals: 12,340,000 with a turnover
// unit of 10,000 reads 1.234, or 1.2 when the volume unit is 1.
std::string JWQCrossInfoView::turnoverText(uint64_t turnover, uint64_t volumeUnit) {
  const uint64_t t = std::max<uint64_t>(1, jwHundredUnitForValue(turnover / 1000));
  const double number = static_cast<double>(turnover) / static_cast<double>(t) / 1000.0;
  return (volumeUnit == 1 ? fmt::format("{:.1f}", number) : fmt::format("{:.3f}", number)) +
         jwHundredUnitStringForUnit(t);
}

// Builds the texts, colours and rectangles of the panel without drawing. Rows 0 to 3 differ
// between the minute and K-line panels; rows 4 to 7 are shared.
JWQCrossInfoView::DetailPanel JWQCrossInfoView::detailPanel(const JWQCrossDetailInfoItem& item,
                                                            bool replaceVolumeWithTurnover, const JQCalendar& calendar,
                                                            const Rect& panelRect) {
  DetailPanel panel;
  panel.rect = panelRect;
  const bool minute = item.infoType == 1;
  const double px = panelRect.x(), pw = panelRect.width();
  // Seven slots for the minute panel, whose row 3 is not drawn, and nine for the K-line panel: the
  // date and eight rows. At a height of 112 a K-line slot is about 12.4 points.
  const double r = panelRect.height() / (minute ? 7.0 : 9.0);
  const auto c = calendar.components(item.time);
  const auto& labels = aryLabel(item.infoType);
  std::vector<DetailRow> rows(8);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].label = labels[i];

  // Counts down from the top edge of the view, not from panelRect.y(), which is measured upward.
  double y = 2;
  // Each call takes the next slot, so the order of calls is the order on screen.
  auto place = [&](DetailRow& row) {
    row.labelRect = {px + 1, y, 29, r};
    row.valueRect = {px, y, pw - 1, r};
    y += r;
  };
  if (minute) {
    rows[0].value = fmt::format("{:02}/{:02} {:02}:{:02}", c.month, c.day, c.hour, c.minute);
    rows[1].value = price3(item.closePrice);
    rows[1].colorClass = classOf(item.closePrice, item.lastClosePrice);
    rows[2].value = price3(item.averagePrice);
    rows[2].colorClass = classOf(item.averagePrice, item.lastClosePrice);
    // Row 3 is neither drawn nor placed, so it leaves no gap before the change rows.
    rows[3].drawn = false;
    for (size_t i : {0, 1, 2}) place(rows[i]);
  } else {
    // The date has no label and takes the first slot at full width, so its step in y must come
    // before the price rows are placed.
    DetailRow date;
    date.value = item.isKLineMinute
                     ? fmt::format("{:02}/{:02} {:02}:{:02} {}", c.month, c.day, c.hour, c.minute,
                                   weekDayStringWithType(c.weekday))
                     : fmt::format("{}/{:02}/{:02} {}", c.year, c.month, c.day, weekDayStringWithType(c.weekday));
    date.valueRect = {px, y, pw, r};
    date.labelRect = date.valueRect;
    y += r;
    panel.dateRow = date;
    const uint32_t prices[] = {item.openPrice, item.highestPrice, item.lowestPrice, item.closePrice};
    for (size_t i = 0; i < 4; ++i) {
      rows[i].value = price3(prices[i]);
      rows[i].colorClass = classOf(prices[i], item.lastClosePrice);
      place(rows[i]);
    }
  }
  ColorClass changeClass = kNormal;
  std::tie(rows[4].value, rows[5].value) = changeTexts(item.closePrice, item.lastClosePrice, &changeClass);
  rows[4].colorClass = rows[5].colorClass = changeClass;
  uint64_t unit = 1;
  // With the flag set the volume row stays but shows 0, and `unit` follows from that 0 too. This
  // must run before turnoverText, which reads `unit`.
  rows[6].value = volumeText(replaceVolumeWithTurnover ? 0 : item.volume, &unit);
  rows[7].value = turnoverText(item.turnover, unit);
  for (size_t i : {4, 5, 6, 7}) place(rows[i]);
  panel.rows = std::move(rows);
  return panel;
}

// Works out the boxes with y downward. A box needs both its text and a size above zero, and none
// appear while the cross point is off the view.
std::vector<JWQCrossInfoView::ValueBox> JWQCrossInfoView::valueBoxes() const {
  std::vector<ValueBox> boxes;
  if (!showValueLabel_ || crossPoint_.x < 0 || crossPoint_.y < 0) return boxes;
  const double W = bounds().width(), H = bounds().height();
  const auto drawn = [](const std::optional<std::string>& text, Size s) {
    return text && s.width > 0 && s.height > 0;
  };
  // Turns the upward cross point into a top edge that centres the box on the line, held at the top
  // of the view. With H = 200, a point at y = 150 and a box 14 high, the top is 43 and the centre
  // is 50 from the top.
  const auto sideTop = [&](Size s) { return std::max(0.0, H - (crossPoint_.y + s.height / 2)); };
  if (drawn(leftValue_, leftValueSize_)) {
    const Size s = leftValueSize_;
    const double top = sideTop(s);
    boxes.push_back({*leftValue_, {0, top, s.width, s.height},
                     {0, top + (s.height - kTextLineHeight) / 2, s.width - 4, kTextLineHeight},
                     uikit::TextAlignment::Right});
  }
  if (drawn(rightValue_, rightValueSize_)) {
    const Size s = rightValueSize_;
    const double top = sideTop(s);
    const double x = W - s.width;
    boxes.push_back({*rightValue_, {x, top, s.width, s.height},
                     {x + 4, top + (s.height - kTextLineHeight) / 2, s.width - 4, kTextLineHeight},
                     uikit::TextAlignment::Left});
  }
  if (drawn(bottomValue_, bottomValueSize_)) {
    const Size s = bottomValueSize_;
    const Rect cross = crossRect();
    // Centred on the vertical line, then pushed back inside crossRect. For a plot from 40 to 300
    // and a box 60 wide, a point at x = 290 gives 260, which is moved to 240. The right edge is
    // checked last, so it wins when the box is wider than the plot.
    double x = std::trunc(crossPoint_.x - s.width / 2);
    if (x < cross.x()) x = cross.x();
    if (x + s.width > cross.x() + cross.width()) x -= x + s.width - (cross.x() + cross.width());
    const double top = H - s.height;
    boxes.push_back({*bottomValue_, {x, top, s.width, s.height},
                     {x, top + (s.height - kTextLineHeight) / 2, s.width, kTextLineHeight},
                     uikit::TextAlignment::Center});
  }
  return boxes;
}

// ---- drawing ----

void JWQCrossInfoView::drawInContext(uikit::GraphicsContext& context) {
  // Later items cover earlier ones: the panel hides the lines and dots beneath it, and the
  // animated dot ends up on top.
  if (!chartnum::hasArea(bounds())) return;
  const Rect cross = crossRect();
  drawValueLabels(context);
  if (showCrossLine_) drawCrossLine(context, cross);
  if (showDots_) drawDots(context);
  if (showDetailInfo_) drawDetailItem(context);
  drawAnimateDot(context);
}

void JWQCrossInfoView::drawValueLabels(uikit::GraphicsContext& context) {
  const auto boxes = valueBoxes();
  if (boxes.empty()) return;
  drawTextUnflipped(context, [&] {
    context.setLineWidth(1);
    for (const auto& b : boxes) {
      // Half a point inward keeps the whole one-point border inside the box.
      const Rect inset = b.box.insetBy(0.5, 0.5);
      context.setFillColor(kValueBoxFill);
      context.fillRect(inset);
      context.setStrokeColor(kValueBoxBorder);
      context.strokeRect(inset);
      context.drawText(b.text, b.textRect,
                       textStyle(JWTheme::currentTheme().chartCrossInfoLabelTextColor0(), b.alignment, b.text,
                                 b.textRect.width()));
    }
  });
}

// The horizontal line needs a left or right value to point at; the vertical one does not. Each is
// left out when it falls outside crossRect.
void JWQCrossInfoView::drawCrossLine(uikit::GraphicsContext& context, const Rect& cross) {
  uikit::Path path;
  const double y = std::floor(crossPoint_.y);
  if ((leftValue_ || rightValue_) && y >= cross.minY() && y <= cross.maxY()) {
    path.moveTo({cross.minX(), y});
    path.lineTo({cross.maxX(), y});
  }
  const double x = std::floor(crossPoint_.x);
  if (x >= cross.minX() && x <= cross.maxX()) {
    path.moveTo({x, cross.minY()});
    path.lineTo({x, cross.maxY()});
  }
  context.setStrokeColor(JWTheme::currentTheme().chartCrossInfoLineColor());
  context.setLineWidth(1);
  // Clears any dash pattern set earlier in this context, so the lines come out solid.
  context.setLineDash(0, {});
  context.strokePath(path);
}

// Draws both dots at the x of the cross point, each at its own y and only when it has a colour. A
// width of 7 gives a circle from x - 4 to x + 3.
void JWQCrossInfoView::drawDots(uikit::GraphicsContext& context) {
  if (crossPoint_.x < 0) return;
  const double d = std::trunc(dotWidth_);
  const double h = std::trunc(dotWidth_ / 2);
  if (!(d > 0) || !std::isfinite(d)) return;
  const std::pair<double, const std::optional<Color>*> dots[] = {{dot1Y_, &dot1Color_}, {dot2Y_, &dot2Color_}};
  for (const auto& [y, color] : dots) {
    // Written as a negated comparison so that NaN is skipped together with negative values.
    if (!(y >= 0) || !*color) continue;
    context.setFillColor(**color);
    context.fillPath(uikit::Path::ellipse({crossPoint_.x - h - 1, y - h - 1, d, d}));
  }
}

void JWQCrossInfoView::drawAnimateDot(uikit::GraphicsContext& context) {
  if (!(animateDotPoint_.x >= 0) || !(animateDotPoint_.y >= 0) || !animateDotColor_) return;
  // Two points narrower than the fixed dots, so a width of 7 gives 5; if less than 1 would remain,
  // 2 is used.
  double s = dotWidth_ - 2;
  if (!(s >= 1)) s = 2;
  const double side = std::trunc(s);
  const double h = std::trunc(s / 2);
  context.setFillColor(*animateDotColor_);
  context.fillPath(uikit::Path::ellipse({animateDotPoint_.x - h - 1, animateDotPoint_.y - h - 1, side, side}));
}

void JWQCrossInfoView::drawDetailItem(uikit::GraphicsContext& context) {
  if (crossPoint_.x < 0 || crossPoint_.y < 0) return;
  // This frame has y upward and is filled directly, while the row rectangles from detailPanel have
  // y downward and need drawTextUnflipped.
  const Rect rect = detailInfoItemRect();
  if (!chartnum::hasArea(rect)) return;
  const auto& theme = JWTheme::currentTheme();
  context.setFillColor(theme.chartCrossInfoBGColor());
  context.fillRect(rect);
  context.setStrokeColor(theme.chartCrossInfoRectColor());
  context.setLineWidth(1);
  context.strokeRect(rect);
  // Without a calendar of its own the view reads times in Hong Kong's.
  const JQCalendar& calendar = calendar_ ? *calendar_ : JQCalendar::defaultHongKongCalendar();
  const DetailPanel panel = detailPanel(infoItem_, shouldReplaceVolumeWithTurnover_, calendar, rect);
  drawTextUnflipped(context, [&] {
    for (const auto& row : panel.rows)
      if (row.drawn)
        context.drawText(row.label, row.labelRect,
                         textStyle(theme.chartCrossInfoLeftColumnTextColor0(), uikit::TextAlignment::Left, row.label,
                                   row.labelRect.width()));
    if (panel.dateRow)
      context.drawText(panel.dateRow->value, panel.dateRow->valueRect,
                       textStyle(theme.chartCrossInfoLeftColumnTextColor0(), uikit::TextAlignment::Center,
                                 panel.dateRow->value, panel.dateRow->valueRect.width()));
    // Values are right-aligned over the full row and would run into the labels, so their font is
    // fitted to the width without the label column: 79 - 30 = 49 points in a panel 80 wide.
    for (const auto& row : panel.rows)
      if (row.drawn)
        context.drawText(row.value, row.valueRect,
                         textStyle(colorOfClass(row.colorClass), uikit::TextAlignment::Right, row.value,
                                   row.valueRect.width() - kLabelColumn));
  });
}
