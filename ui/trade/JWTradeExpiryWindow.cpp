/*
 * Offers a run of Hong Kong days and keeps one of them chosen. The constructor fills days_ once,
 * in ascending order, and the three picker columns are worked out from it on each call by
 * filtering on the chosen year and month. Changes to the choice go through select or setExpiry,
 * which keep it among days_; callers have to read the dependent columns again afterwards, since
 * their rows may have changed.
 */
#include "ui/trade/JWTradeExpiryWindow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

const JQCalendar& expiryWindowCalendar() { return JQCalendar::defaultHongKongCalendar(); }

// A value that isn't in the list gives row 0, so the picker gets a usable row in any case.
int expiryWindowRowOf(const std::vector<int>& values, int value) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? 0 : static_cast<int>(it - values.begin());
}

}  // namespace

JWTradeExpiryWindow::JWTradeExpiryWindow(int64_t now) {
  const JQCalendar& hk = expiryWindowCalendar();
  // Noon keeps every step inside its day, whatever the zone does at midnight.
  JQDateComponents noon = hk.components(now);
  noon.hour = 12;
  noon.minute = noon.second = 0;
  const int64_t start = hk.dateFromComponents(noon);
  // Each day is counted from the same noon rather than from the one before. The list ends up
  // consecutive and never empty, and the calls of front() and back() below rely on both.
  for (int i = 0; i < kOfferedDays; ++i) {
    JQDateComponents day = hk.components(hk.dateByAddingDays(start, i));
    days_.push_back({day.year, day.month, day.day, 23, 59, 59});
  }
  chosen_ = days_.front();
}

double JWTradeExpiryWindow::endOf(const JQDateComponents& day) const {
  return static_cast<double>(expiryWindowCalendar().dateFromComponents({day.year, day.month, day.day, 23, 59, 59}));
}

double JWTradeExpiryWindow::endOfToday() const { return endOf(days_.front()); }
double JWTradeExpiryWindow::expiry() const { return endOf(chosen_); }

std::vector<int> JWTradeExpiryWindow::years() const {
  std::vector<int> out;
  // Comparing with the last entry alone is enough to drop repeats because days_ is in order.
  for (const auto& d : days_)
    if (out.empty() || out.back() != d.year) out.push_back(d.year);
  return out;
}

std::vector<int> JWTradeExpiryWindow::monthsOf(int year) const {
  std::vector<int> out;
  for (const auto& d : days_)
    if (d.year == year && (out.empty() || out.back() != d.month)) out.push_back(d.month);
  return out;
}

std::vector<int> JWTradeExpiryWindow::daysOf(int year, int month) const {
  std::vector<int> out;
  // The matches are one unbroken run of days, so the first and last of them are the bounds that
  // clampDay needs.
  for (const auto& d : days_)
    if (d.year == year && d.month == month) out.push_back(d.day);
  return out;
}

int JWTradeExpiryWindow::numberOfRows(int column) const {
  switch (column) {
    case ColumnYear:
      return static_cast<int>(years().size());
    case ColumnMonth:
      return static_cast<int>(monthsOf(chosen_.year).size());
    case ColumnDay:
      return static_cast<int>(daysOf(chosen_.year, chosen_.month).size());
    default:
      return 0;
  }
}

std::string JWTradeExpiryWindow::title(int row, int column) const {
  // This also guards the indexing below, and an unknown column has 0 rows and so ends here.
  if (row < 0 || row >= numberOfRows(column)) return {};
  const auto r = static_cast<std::size_t>(row);
  switch (column) {
    case ColumnYear:
      return fmt::format("{}", years()[r]);
    case ColumnMonth: {
      const int month = monthsOf(chosen_.year)[r];
      // Across a year end the month reads "12" and "01".
      return years().size() > 1 ? fmt::format("{:02}", month) : fmt::format("{}", month);
    }
    case ColumnDay: {
      const int day = daysOf(chosen_.year, chosen_.month)[r];
      // For a window from the 1st to the 14th the days read "01" to "14"; once it reaches into a
      // second month they read "1", "2" and so on.
      const bool oneMonth = days_.front().month == days_.back().month;
      return oneMonth ? fmt::format("{:02}", day) : fmt::format("{}", day);
    }
    default:
      return {};
  }
}

int JWTradeExpiryWindow::selectedRow(int column) const {
  switch (column) {
    case ColumnYear:
      return expiryWindowRowOf(years(), chosen_.year);
    case ColumnMonth:
      return expiryWindowRowOf(monthsOf(chosen_.year), chosen_.month);
    case ColumnDay:
      return expiryWindowRowOf(daysOf(chosen_.year, chosen_.month), chosen_.day);
    default:
      return 0;
  }
}

void JWTradeExpiryWindow::select(int row, int column) {
  if (row < 0 || row >= numberOfRows(column)) return;
  const auto r = static_cast<std::size_t>(row);
  switch (column) {
    case ColumnYear: {
      const int year = years()[r];
      // Choosing the same year again must not throw the month back to the first one offered.
      if (year == chosen_.year) return;
      chosen_.year = year;
      // With days from 25 December to 7 January and 30 December chosen, the new year gives month
      // 1, and clampDay moves the 30th to the 7th. Going back from 3 January gives December and
      // the 25th.
      chosen_.month = monthsOf(year).front();
      clampDay();
      break;
    }
    case ColumnMonth:
      chosen_.month = monthsOf(chosen_.year)[r];
      clampDay();
      break;
    case ColumnDay:
      chosen_.day = daysOf(chosen_.year, chosen_.month)[r];
      break;
    default:
      break;
  }
}

void JWTradeExpiryWindow::clampDay() {
  const auto days = daysOf(chosen_.year, chosen_.month);
  // std::clamp needs real bounds, so a month without offered days falls back to today.
  if (days.empty()) {
    chosen_ = days_.front();
    return;
  }
  chosen_.day = std::clamp(chosen_.day, days.front(), days.back());
}

// The moment has to be finite, because converting NaN or infinity to an integer is undefined;
// fieldBeganEditing checks this first.
int JWTradeExpiryWindow::dayOf(double moment) {
  const JQDateComponents c = expiryWindowCalendar().components(static_cast<int64_t>(moment));
  return c.year * 10000 + c.month * 100 + c.day;
}

void JWTradeExpiryWindow::setExpiry(std::optional<double> expiry) {
  if (!expiry || !std::isfinite(*expiry)) {
    chosen_ = days_.front();
    return;
  }
  const JQDateComponents c = expiryWindowCalendar().components(static_cast<int64_t>(*expiry));
  const JQDateComponents day{c.year, c.month, c.day, 23, 59, 59};
  // Year, month and day in one number compare in calendar order: 31 January ends in 0131 and 1
  // February in 0201, so the later day is the larger.
  auto key = [](const JQDateComponents& d) { return d.year * 10000 + d.month * 100 + d.day; };
  if (key(day) <= key(days_.front())) {
    chosen_ = days_.front();
  } else if (key(day) >= key(days_.back())) {
    chosen_ = days_.back();
  } else {
    // Strictly between the first and last day, and days_ has no gaps, so this day is one of those
    // offered.
    chosen_ = day;
  }
}
