#pragma once

// A month calendar drawn by hand: a title bar with the month and two arrows,
// the weekday names from Sunday, and six weeks of days in which the delegate
// enables days of the shown month and the day of the date is selected. A tap
// on a day picks it (a day of a neighbouring month shows that month); a tap
// on the left or right quarter of the title steps a month back or forth.
//
// Every date step is made in calendar days and months of the calendar the
// screen sets (Hong Kong until one is set), so a day is a day also across a
// daylight-saving change. Dates are Unix seconds. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/JQCalendar.h"
#include "ui/uikit/View.h"

class JWCalendar;

class JWCalendarDelegate {
 public:
  virtual ~JWCalendarDelegate() = default;
  // Whether a day of the shown month (year, month and day only) is enabled;
  // a delegate that does not answer enables none.
  virtual bool enabledDateComponents(JWCalendar&, const JQDateComponents&) { return false; }
  // A day was picked or the month stepped; `components` is the new date's.
  virtual void didPickDateComponents(JWCalendar&, const JQDateComponents& /*components*/, bool /*isNavigate*/) {}
};

class JWCalendar : public uikit::View {
 public:
  static constexpr int kColumns = 7;
  static constexpr int kRows = 6;
  static constexpr double kMargin = 10;
  static constexpr double kTitleBandBottom = 70;
  static constexpr double kGridTop = 90;

  struct Metrics {
    double columnWidth = 0;  // cw
    double rowHeight = 0;    // rh
    double side = 0;         // s: the day box is s wide and s - 7 high
  };
  enum class DayKind { PreviousMonth, ShownMonth, NextMonth };
  struct GridDay {
    JQDateComponents day;  // year, month and day
    DayKind kind = DayKind::ShownMonth;
  };

  explicit JWCalendar(const uikit::Rect& frame = {});

  std::int64_t date() const { return date_; }
  // Shows the month of `date` with its day selected.
  void setDate(std::int64_t unixSeconds);
  const JQCalendar& calendar() const { return *calendar_; }
  void setCalendar(const JQCalendar& calendar);
  std::weak_ptr<JWCalendarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWCalendarDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::array<std::string, 7>& weekDays() const { return weekDays_; }
  const JQDateComponents& components() const { return components_; }
  unsigned currentMonthLength() const { return currentMonthLength_; }
  std::int64_t firstDisplayDate() const { return firstDisplayDate_; }
  const JQDateComponents& firstDisplayComponents() const { return firstDisplayComponents_; }
  unsigned previousMonthLength() const { return previousMonthLength_; }

  Metrics metrics() const;
  // The 42 days of the grid, row by row.
  std::array<GridDay, kColumns * kRows> gridDays() const;
  uikit::Rect boxForCell(int row, int column) const;
  // The date of the grid cell under a point, if the point is on the grid.
  std::optional<std::int64_t> dateAtPoint(uikit::Point point) const;
  // What a touch ending at `point` does.
  void touchAtPoint(uikit::Point point);

  void touchesBegan(const uikit::TouchList& touches) override;
  void touchesMoved(const uikit::TouchList& touches) override;
  void touchesEnded(const uikit::TouchList& touches) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  // Too small a view to lay a grid out in: touches do nothing.
  bool tooSmall() const;
  void report(bool isNavigate);

  std::int64_t date_ = 0;
  const JQCalendar* calendar_;
  std::weak_ptr<JWCalendarDelegate> delegate_;
  std::array<std::string, 7> weekDays_;
  JQDateComponents components_;
  unsigned currentMonthLength_ = 0;
  std::int64_t firstDisplayDate_ = 0;
  JQDateComponents firstDisplayComponents_;
  unsigned previousMonthLength_ = 0;
};
