/*
 * Chooses the vertical grid lines of a chart and their labels in one pass over the visible items,
 * from left to right. Each chart family has its own loop, which compares an item's calendar date
 * with an earlier one and its x with the last line drawn, and adds a line when the date has
 * changed or a half hour is reached and the distance is large enough. The item before the visible
 * ones seeds the comparison, so a change right at the left edge is noticed.
 */
#include "ui/chart/JWQChartTimeAxis.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/JQCalendar.h"

namespace {

std::string monthDay(const JQDateComponents& c) { return fmt::format("{:02}/{:02}", c.month, c.day); }
std::string hourMinute(const JQDateComponents& c) { return fmt::format("{:02}:{:02}", c.hour, c.minute); }
std::string yearMonth(const JQDateComponents& c) { return fmt::format("{}/{:02}", c.year, c.month); }
bool onHalfHour(const JQDateComponents& c) { return c.minute == 0 || c.minute == 30; }

}  // namespace

std::vector<JWQChartTimeAxisLine> JWQChartTimeAxis::layout(int chartType, const std::vector<uint32_t>& itemTimes,
                                                           const std::vector<double>& itemCenterX,
                                                           const uikit::Rect& graphRect, double boundsMaxX,
                                                           std::optional<uint32_t> leftItemTime,
                                                           const JQCalendar& calendar) {
  std::vector<JWQChartTimeAxisLine> lines;
  if (itemTimes.empty() || itemCenterX.size() < itemTimes.size()) return lines;
  const double graphMaxX = graphRect.maxX();
  std::optional<JQDateComponents> previous;
  if (leftItemTime && *leftItemTime != 0) previous = calendar.components(*leftItemTime);
  // Just the offset is cut to whole points. A centre that is not finite stays so, and the loops
  // skip it.
  const auto xOf = [&](size_t i) { return graphRect.minX() + std::trunc(itemCenterX[i]); };
  const auto add = [&](double x, std::string label) { lines.push_back({x, std::move(label)}); };

  if (chartType >= 6 && chartType <= 10) {
    // Intraday K-lines: a new day, else a half hour, at least 90 points apart.
    double last = -90;
    // Stays false until there is an item to compare with, so without a left item the first line
    // can only be a half hour.
    bool newDay = false;
    for (size_t i = 0; i < itemTimes.size(); ++i) {
      const double x = xOf(i);
      if (!std::isfinite(x)) continue;
      const auto c = calendar.components(itemTimes[i]);
      if (previous) newDay = c.day != previous->day;
      bool drawn = false;
      // A day change that comes too close to the last line stays pending, because previous moves
      // on with drawn lines only. After a line at 200, a day starting at 250 is labelled at the
      // first item from 290 on.
      if (newDay && x >= last + 90) {
        add(x, monthDay(c));
        drawn = true;
      } else if (x >= last + 90 && onHalfHour(c) && x + 45 < graphMaxX) {
        add(x, hourMinute(c));
        drawn = true;
      }
      if (drawn) {
        last = x;
        // Later days compare with the last labelled item.
        previous = c;
      }
    }
  } else if (chartType >= 2 && chartType <= 4) {
    // Day, week and month K-lines: a new year, else a new month.
    double last = -90;
    // The year the reader last saw on the axis, which decides whether a month label needs its
    // year.
    int labelledYear = previous ? previous->year : 0;
    bool newYear = false, newMonth = false;
    for (size_t i = 0; i < itemTimes.size(); ++i) {
      const double x = xOf(i);
      const auto c = calendar.components(itemTimes[i]);
      if (previous) {
        newYear = c.year > previous->year;
        newMonth = c.month != previous->month;
      }
      // Moves on with every item, so a change is seen at one item only, even when that item has no
      // usable x.
      previous = c;
      if (!std::isfinite(x)) continue;
      if (newYear && x >= last + 90) {
        add(x, yearMonth(c));
        labelledYear = c.year;
        last = x;
      } else if (newMonth && x >= last + 90) {
        // Makes up for a year change that had no room. After 2023/11 at x = 100, January at 150 is
        // dropped, and February at 200 reads 2024/02 instead of 02.
        if ((labelledYear >= 1 && labelledYear < c.year) || lines.empty()) {
          add(x, yearMonth(c));
          labelledYear = c.year;
        } else {
          add(x, fmt::format("{:02}", c.month));
        }
        last = x;
      }
    }
  } else if (chartType == 1 || chartType == 11) {
    // Minute charts: the first day, later days, and the half hours of the last day.
    const auto lastDay = calendar.components(itemTimes.back());
    // These values let a line at x = 0 pass both distance tests, 40 for dates and 35 for times.
    double lastDate = -40, lastTime = -35;
    bool newDay = false, onLastDay = false;
    for (size_t i = 0; i < itemTimes.size(); ++i) {
      const double x = xOf(i);
      const auto c = calendar.components(itemTimes[i]);
      if (previous) {
        newDay = c.day != previous->day;
        onLastDay = c.day == lastDay.day && c.month == lastDay.month;
      }
      previous = c;
      if (!std::isfinite(x)) continue;
      const auto lastDayRule = [&](double timeTracker) {
        if (onLastDay && x >= timeTracker + 35 && onHalfHour(c) && x + 17.5 < graphMaxX) {
          // Near the right edge the line is kept but its text dropped. With graphMaxX 300, x = 270
          // passes since 287.5 is below 300, yet 305 is not, so the label is empty.
          add(x, x + 35 < graphMaxX ? hourMinute(c) : std::string());
          return true;
        }
        return false;
      };
      bool drawn = false;
      if (i == 0) {
        add(x, monthDay(c));
        // The last item is tested before a new day, so it shows a time even if it opens a day. Its
        // text may run past the graph as far as the view's edge.
        drawn = true;
      } else if (i + 1 == itemTimes.size()) {
        // A line without text ends 35 points sooner.
        const double tracker = !lines.empty() && lines.back().label.empty() ? lastTime - 35 : lastTime;
        if (x >= tracker + 35 && x + 35 < boundsMaxX) {
          add(x, hourMinute(c));
          drawn = true;
        } else {
          drawn = lastDayRule(tracker);
        }
      } else if (newDay && x >= lastDate + 40) {
        add(x, monthDay(c));
        drawn = true;
      } else {
        drawn = lastDayRule(lastTime);
      }
      // Dates and times share one position, so each kind keeps its distance from the other.
      if (drawn) lastDate = lastTime = x;
    }
  }
  return lines;
}
