// Where the grid lines of the time axis go and what they read, for the
// three families: intraday K-lines, day K-lines and minute charts.

#include "ui/chart/JWQChartTimeAxis.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/JQCalendar.h"
#include "tests/ui/chart/ChartUiTestSupport.h"

using charttestui::hk;
using charttestui::weekdays;
using Lines = std::vector<JWQChartTimeAxisLine>;

namespace {

const JQCalendar& hongKong() { return JQCalendar::defaultHongKongCalendar(); }

std::vector<double> centres(size_t n, double width) {
  std::vector<double> v;
  for (size_t i = 0; i < n; ++i) v.push_back(width * (double(i) + 0.5));
  return v;
}

// The minutes of Hong Kong trading days: 09:30-12:00 and 13:01-16:00.
std::vector<uint32_t> minuteTimes(const std::vector<charttestui::Day>& days) {
  std::vector<uint32_t> t;
  for (const auto& [y, m, d] : days) {
    for (uint32_t s = hk(y, m, d, 9, 30); s <= hk(y, m, d, 12, 0); s += 60) t.push_back(s);
    for (uint32_t s = hk(y, m, d, 13, 1); s <= hk(y, m, d, 16, 0); s += 60) t.push_back(s);
  }
  return t;
}

TEST(ChartTimeAxisTest, IntradayKLinesMarkTheNewDayThenHalfHoursNinetyPointsApart) {
  // 5-minute bars from 10:00 of a new day; the bar before the range closed the day before.
  std::vector<uint32_t> times;
  for (int i = 0; i < 40; ++i) times.push_back(hk(2021, 3, 2, 10, 0) + uint32_t(i) * 300);
  const uikit::Rect graph{40, 14, 600, 200};
  const auto lines = JWQChartTimeAxis::layout(6, times, centres(40, 6), graph, 640, hk(2021, 3, 1, 15, 55), hongKong());
  // 10:30 (x 79) and 11:00 (x 115) lie closer than 90 points to the date.
  EXPECT_EQ(lines, (Lines{{43, "03/02"}, {151, "11:30"}, {259, "13:00"}}));

  // Without the bar before, the first half hour is a time.
  const auto plain = JWQChartTimeAxis::layout(6, times, centres(40, 6), graph, 640, std::nullopt, hongKong());
  EXPECT_EQ(plain, (Lines{{43, "10:00"}, {151, "11:30"}, {259, "13:00"}}));
  // A left item of time 0 counts as none.
  EXPECT_EQ(JWQChartTimeAxis::layout(6, times, centres(40, 6), graph, 640, 0u, hongKong()), plain);
  // A half hour too near the right edge (x + 45 beyond it) gets no line.
  const auto narrow = JWQChartTimeAxis::layout(6, times, centres(40, 6), {40, 14, 250, 200}, 290, std::nullopt, hongKong());
  EXPECT_EQ(narrow, (Lines{{43, "10:00"}, {151, "11:30"}}));
}

TEST(ChartTimeAxisTest, DayKLinesMarkTheNewYearThenMonths) {
  // Weekdays from Monday 2020-12-28: the year turns at the fifth bar (2021-01-01).
  const auto days = weekdays(2020, 12, 28, 50);
  std::vector<uint32_t> times;
  for (const auto& [y, m, d] : days) times.push_back(hk(y, m, d));
  const uikit::Rect graph{40, 14, 600, 200};
  const auto lines = JWQChartTimeAxis::layout(2, times, centres(times.size(), 6), graph, 640, hk(2020, 12, 24), hongKong());
  EXPECT_EQ(lines, (Lines{{67, "2021/01"}, {193, "02"}, {313, "03"}}));

  // Starting inside a month: the first label is a month change, with its year.
  std::vector<uint32_t> spring;
  for (const auto& [y, m, d] : weekdays(2021, 3, 26, 30)) spring.push_back(hk(y, m, d));
  const auto first = JWQChartTimeAxis::layout(2, spring, centres(spring.size(), 6), graph, 640, hk(2021, 3, 25), hongKong());
  ASSERT_FALSE(first.empty());
  // 2021-04-01 is the fifth weekday from 2021-03-26.
  EXPECT_EQ(first.front(), (JWQChartTimeAxisLine{40 + 27, "2021/04"}));
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first.back().label, "05");
}

TEST(ChartTimeAxisTest, OneDayMinuteChartMarksTheDateAndTheHalfHours) {
  const auto times = minuteTimes({{2021, 1, 4}});
  ASSERT_EQ(times.size(), 331u);
  // One point a minute: a graph from x 40 to 371 in a view 411 wide.
  const uikit::Rect graph{40, 14, 331, 200};
  const auto lines = JWQChartTimeAxis::layout(1, times, centres(331, 1), graph, 411, std::nullopt, hongKong());
  // 10:00, 11:00, 12:00, 14:00 and 15:00 fall within 35 points of a line;
  // 15:30 fits a line but not its text; 16:00 is the last item.
  EXPECT_EQ(lines, (Lines{{40, "01/04"},
                          {100, "10:30"},
                          {160, "11:30"},
                          {220, "13:30"},
                          {280, "14:30"},
                          {340, ""},
                          {370, "16:00"}}));
  // When the last label does not fit the view, the last item follows the
  // half-hour rule, and 16:00 lies too near the graph's edge for a line.
  const auto tight = JWQChartTimeAxis::layout(1, times, centres(331, 1), graph, 400, std::nullopt, hongKong());
  EXPECT_EQ(tight.back(), (JWQChartTimeAxisLine{340, ""}));
  EXPECT_EQ(tight.size(), 6u);
}

TEST(ChartTimeAxisTest, MultiDayMinuteChartMarksEachDayAndTheLastDaysHalfHours) {
  const auto times = minuteTimes({{2021, 1, 4}, {2021, 1, 5}});
  const uikit::Rect graph{40, 14, 662, 200};
  const auto lines = JWQChartTimeAxis::layout(11, times, centres(662, 1), graph, 742, std::nullopt, hongKong());
  EXPECT_EQ(lines, (Lines{{40, "01/04"},
                          {371, "01/05"},
                          {431, "10:30"},
                          {491, "11:30"},
                          {551, "13:30"},
                          {611, "14:30"},
                          {671, ""},
                          {701, "16:00"}}));
}

TEST(ChartTimeAxisTest, NoAxisWithoutItemsPositionsOrForYearCharts) {
  const auto times = minuteTimes({{2021, 1, 4}});
  const uikit::Rect graph{40, 14, 331, 200};
  EXPECT_TRUE(JWQChartTimeAxis::layout(5, times, centres(331, 1), graph, 411, std::nullopt, hongKong()).empty());
  EXPECT_TRUE(JWQChartTimeAxis::layout(0, times, centres(331, 1), graph, 411, std::nullopt, hongKong()).empty());
  EXPECT_TRUE(JWQChartTimeAxis::layout(1, {}, {}, graph, 411, std::nullopt, hongKong()).empty());
  EXPECT_TRUE(JWQChartTimeAxis::layout(1, times, centres(330, 1), graph, 411, std::nullopt, hongKong()).empty());
}

TEST(ChartTimeAxisTest, NonFinitePositionsAndGraphsDrawNoLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto times = minuteTimes({{2021, 1, 4}});
  for (int type : {1, 2, 6, 11}) {
    std::vector<double> x(331, nan);
    EXPECT_TRUE(JWQChartTimeAxis::layout(type, times, x, {40, 14, 331, 200}, 411, std::nullopt, hongKong()).empty());
    std::fill(x.begin(), x.end(), inf);
    EXPECT_TRUE(JWQChartTimeAxis::layout(type, times, x, {40, 14, 331, 200}, 411, std::nullopt, hongKong()).empty());
    const auto lines = JWQChartTimeAxis::layout(type, times, centres(331, 1), {nan, 14, 331, 200}, 411, std::nullopt,
                                                hongKong());
    EXPECT_TRUE(lines.empty()) << type;
  }
}

}  // namespace
