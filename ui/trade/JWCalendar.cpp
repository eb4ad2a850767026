/*
 * Lays out, draws and handles taps on a month grid derived from a single date. setDate is the one
 * place that recomputes the shown month, its length and the first grid day, and a tap that picks
 * or steps goes through it before the delegate is told. Drawing and hit testing both start from
 * that stored state and from metrics(), so a cell means the same day to both. While drawing, the
 * delegate is asked which days of the shown month are enabled.
 */
#include "ui/trade/JWCalendar.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"

using namespace uikit;

namespace {

struct Look {
  Font font = Font::boldSystemFont(14);
  Color background = palette::kValueSilver;
  Color titleBar = palette::kSlateGrey;
  Color titleText = palette::kValueSilver;
  Color weekdayText = palette::kCalendarDimText;
  Color neighbourText = palette::kCalendarNeighbourText;
  Color enabledBox = palette::kSlateGrey;
  Color enabledText = palette::kEmphasisGrey;
  Color disabledText = palette::kCalendarDimText;
  Color selectedBox = palette::kCalendarSelectedBox;
  Color selectedText = palette::kEmphasisGrey;
};
const Look& look() {
  static const Look shared;  // the same for every calendar
  return shared;
}

constexpr double kArrowHalf = 9;  // half the side of the arrows' triangles

std::int64_t now() { return std::int64_t(std::floor(platform::clock()->secondsSince1970())); }

JQDateComponents dayOnly(int year, int month, int day) {
  JQDateComponents c;
  c.year = year;
  c.month = month;
  c.day = day;
  return c;
}

}  // namespace

JWCalendar::JWCalendar(const Rect& frame)
    : View(frame),
      calendar_(&JQCalendar::defaultHongKongCalendar()),
      weekDays_{"日", "一", "二", "三", "四", "五", "六"} {
  setDate(now());
}

// Keeps only a pointer, so the calendar passed in must outlive this view. The moment stays the
// same, but its day and month can differ in the new calendar, hence the recomputation.
void JWCalendar::setCalendar(const JQCalendar& calendar) {
  calendar_ = &calendar;
  setDate(date_);
}

// Goes from the date to the first of its month, then back to the left column. On the 15th it steps
// back 14 days; if that first has weekday 4, three more days back reach weekday 1.
void JWCalendar::setDate(std::int64_t unixSeconds) {
  const JQCalendar& cal = *calendar_;
  date_ = unixSeconds;
  components_ = cal.components(unixSeconds);
  const std::int64_t first = cal.dateByAddingDays(unixSeconds, -(components_.day - 1));
  currentMonthLength_ = unsigned(cal.daysInMonth(unixSeconds));
  firstDisplayDate_ = cal.dateByAddingDays(first, -(cal.weekday(first) - 1));
  firstDisplayComponents_ = cal.components(firstDisplayDate_);
  // Zero marks a month that begins in the left column, so that gridDays starts without leading
  // days.
  previousMonthLength_ = firstDisplayComponents_.day != 1 ? unsigned(cal.daysInMonth(firstDisplayDate_)) : 0;
  setNeedsDisplay();
}

// At 320 by 320 the columns are floor(300 / 7) + 1 = 43 wide and the rows 240 / 6 = 40 high; the
// smaller of the two, 40, becomes the box side.
JWCalendar::Metrics JWCalendar::metrics() const {
  const Rect b = bounds();
  Metrics m;
  m.columnWidth = std::floor((b.width() - 2 * kMargin) / kColumns) + 1;
  m.rowHeight = std::floor((b.height() - 80) / kRows);
  m.side = std::min(m.columnWidth, m.rowHeight);
  return m;
}

// Written as negated comparisons so that a NaN size also counts as too small. It keeps dateAtPoint
// from dividing by a zero row height.
bool JWCalendar::tooSmall() const {
  return !(metrics().rowHeight >= 1) || !(bounds().width() - 2 * kMargin >= 1);
}

// Runs one day counter through three phases. With 29 as the first day and a previous month of 31,
// the cells read 29, 30, 31, then 1. At most 6 leading days and 31 own days fill 37 of the 42
// cells, so days of the next month close the grid in every case.
std::array<JWCalendar::GridDay, JWCalendar::kColumns * JWCalendar::kRows> JWCalendar::gridDays() const {
  std::array<GridDay, kColumns * kRows> days;
  const int nextMonth = components_.month == 12 ? 1 : components_.month + 1;
  const int nextYear = components_.month == 12 ? components_.year + 1 : components_.year;
  int day = firstDisplayComponents_.day;
  DayKind kind = previousMonthLength_ > 0 ? DayKind::PreviousMonth : DayKind::ShownMonth;
  for (auto& cell : days) {
    switch (kind) {
      case DayKind::PreviousMonth:
        cell = {dayOnly(firstDisplayComponents_.year, firstDisplayComponents_.month, day), kind};
        if (day++ >= int(previousMonthLength_)) kind = DayKind::ShownMonth, day = 1;
        break;
      case DayKind::ShownMonth:
        cell = {dayOnly(components_.year, components_.month, day), kind};
        if (day++ >= int(currentMonthLength_)) kind = DayKind::NextMonth, day = 1;
        break;
      case DayKind::NextMonth:
        cell = {dayOnly(nextYear, nextMonth, day++), kind};
        break;
    }
  }
  return days;
}

// Centres a square in the cell, then takes 7 off its height at the bottom. In a cell of 43 by 40
// the box is 40 by 33, inset 1.5 on the left and right.
Rect JWCalendar::boxForCell(int row, int column) const {
  const Metrics m = metrics();
  return {kMargin + column * m.columnWidth + (m.columnWidth - m.side) / 2,
          kGridTop + row * m.rowHeight + (m.rowHeight - m.side) / 2, m.side, m.side - 7};
}

std::optional<std::int64_t> JWCalendar::dateAtPoint(Point p) const {
  if (tooSmall() || p.y < kGridTop || p.x < kMargin) return std::nullopt;
  const Metrics m = metrics();
  // Rows counted from where they are drawn.
  const double row = std::floor((p.y - kGridTop) / m.rowHeight);
  const double column = std::floor((p.x - kMargin) / m.columnWidth);
  // Tested while still doubles, so a far-off point is rejected before the conversion to int could
  // overflow.
  if (row >= kRows || column >= kColumns) return std::nullopt;
  return calendar_->dateByAddingDays(firstDisplayDate_, int(row) * kColumns + int(column));
}

void JWCalendar::report(bool isNavigate) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // Holds the calendar while the delegate runs, since the callback may release the last other
  // reference to it.
  auto keep = weak_from_this().lock();
  delegate->didPickDateComponents(*this, components_, isNavigate);
}

void JWCalendar::touchAtPoint(Point p) {
  const Rect b = bounds();
  if (tooSmall() || p.x <= kMargin || p.x >= b.width() - kMargin || p.y <= kMargin) return;
  if (p.y <= kTitleBandBottom) {
    if (!(p.y < b.height() - kMargin)) return;
    // At width 320 this is 4 * x / 300: x below 75 steps back, x from 225 steps forward. Between
    // them the step is 0, which keeps the date but still reports a navigation.
    const double quarter = std::floor(4 * p.x / (b.width() - 2 * kMargin));
    const int step = quarter <= 0 ? -1 : quarter >= 3 ? 1 : 0;
    setDate(step == 0 ? date_ : calendar_->dateByAddingMonths(date_, step));
    report(true);
    return;
  }
  const auto picked = dateAtPoint(p);
  if (!picked) return;
  const JQDateComponents c = calendar_->components(*picked);
  // Has to be worked out before setDate, which overwrites components_ with the picked day.
  const bool isNavigate = c.year != components_.year || c.month != components_.month;
  setDate(*picked);
  report(isNavigate);
}

void JWCalendar::touchesBegan(const TouchList&) {}
void JWCalendar::touchesMoved(const TouchList&) {}

void JWCalendar::touchesEnded(const TouchList& touches) {
  if (!touches.empty()) touchAtPoint(touches.front()->locationInView(this));
}

void JWCalendar::drawRect(GraphicsContext& context, const Rect&) {
  const Look& l = look();
  const Rect b = bounds();
  const double w = b.width();
  context.setFillColor(l.background);
  context.fillRect(b);

  context.setFillColor(l.titleBar);
  context.fillPath(Path::roundedRect({kMargin, 5, w - 2 * kMargin, 40}, 2));
  const double base = kArrowHalf * std::sqrt(3.0);
  Path arrows;
  arrows.addPolygon({{20, 25}, {20 + base, 25 - kArrowHalf}, {20 + base, 25 + kArrowHalf}});
  arrows.addPolygon({{w - 20, 25}, {w - 20 - base, 25 - kArrowHalf}, {w - 20 - base, 25 + kArrowHalf}});
  context.setFillColor(l.titleText);
  context.fillPath(arrows);

  TextStyle style;
  style.font = l.font;
  style.alignment = TextAlignment::Center;
  style.color = l.titleText;
  context.drawText(std::to_string(components_.year) + "年" + std::to_string(components_.month) + "月", {0, 17, w, 40},
                   style);

  const double nameWidth = (w - 2 * kMargin) / kColumns;
  style.color = l.weekdayText;
  for (int i = 0; i < kColumns; ++i) {
    context.drawText(weekDays_[std::size_t(i)], {kMargin + i * nameWidth, 55, nameWidth, 20}, style);
  }

  if (tooSmall()) return;
  auto delegate = delegate_.lock();
  const auto days = gridDays();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const GridDay& cell = days[std::size_t(row * kColumns + column)];
      const Rect box = boxForCell(row, column);
      bool boxed = false;
      if (cell.kind != DayKind::ShownMonth) {
        style.color = l.neighbourText;
      } else {
        const bool enabled = delegate && delegate->enabledDateComponents(*this, cell.day);
        // The selected look wins over the enabled one, so the selected day is boxed even when the
        // delegate does not enable it.
        if (cell.day.day == components_.day) {
          boxed = true;
          context.setFillColor(l.selectedBox);
          style.color = l.selectedText;
        } else if (enabled) {
          boxed = true;
          context.setFillColor(l.enabledBox);
          style.color = l.enabledText;
        } else {
          style.color = l.disabledText;
        }
      }
      if (boxed) context.fillRect(box);
      const Rect text{box.x(), box.y() + 3, box.width(), boxed ? box.height() : box.width()};
      context.drawText(std::to_string(cell.day.day), text, style);
    }
  }
}
