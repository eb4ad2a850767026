/*
 * Drives a month calendar view and checks its grid geometry, month arithmetic, time zones and
 * drawn pixels. The fixture puts a 320 by 300 calendar in a window with a recording delegate; a
 * test sets a date, taps through the window or hands a point straight to touchAtPoint, then reads
 * what the delegate recorded and what the view shows. Dates go in as instants built by a market
 * calendar and come back as year, month, day tuples, so both ends must use the same calendar
 * unless the mismatch is what is tested.
 */
#include "ui/trade/JWCalendar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

using Ymd = std::tuple<int, int, int>;
Ymd ymd(const JQDateComponents& c) { return {c.year, c.month, c.day}; }

// The enabled set decides the answers, while asked and picked keep order and repeats, so tests can
// count calls as well as compare days. The lists are not emptied here; a test clears them before a
// tap it counts.
struct Picks : JWCalendarDelegate {
  std::set<Ymd> enabled;
  std::vector<Ymd> asked;
  std::vector<std::pair<Ymd, bool>> picked;
  bool enabledDateComponents(JWCalendar&, const JQDateComponents& c) override {
    asked.push_back(ymd(c));
    return enabled.count(ymd(c)) > 0;
  }
  void didPickDateComponents(JWCalendar&, const JQDateComponents& c, bool isNavigate) override {
    picked.emplace_back(ymd(c), isNavigate);
  }
};

const JQCalendar& hk() { return JQCalendar::defaultHongKongCalendar(); }
const JQCalendar& ny() { return JQCalendar::defaultUSCalendar(); }

// The same fields give different instants in the two calendars: noon on 1 April 2023 is 04:00 UTC
// for Hong Kong and 16:00 UTC for New York. Noon keeps the default far from midnight.
std::int64_t at(const JQCalendar& cal, int y, int m, int d, int hour = 12, int minute = 0) {
  JQDateComponents c;
  c.year = y;
  c.month = m;
  c.day = d;
  c.hour = hour;
  c.minute = minute;
  return cal.dateFromComponents(c);
}

class CalendarTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    // The cell helper repeats this frame's 43-point columns and 36-point rows by hand, and tapAt
    // its 100-point offset. A change here has to be carried into both, or taps land on other days.
    calendar_ = std::make_shared<JWCalendar>(Rect{0, 100, 320, 300});
    picks_ = std::make_shared<Picks>();
    calendar_->setDelegate(picks_);
    window_->addSubview(calendar_);
  }
  void tapAt(double x, double y) { touches().tap({x, 100 + y}); }
  // The middle of a grid cell, in the calendar.
  Point cell(int row, int column) const { return {10 + 43.0 * column + 21, 90 + 36.0 * row + 18}; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<JWCalendar> calendar_;
  std::shared_ptr<Picks> picks_;
};

TEST_F(CalendarTest, MetricsOfTheOrderHistoryCalendar) {
  const auto m = calendar_->metrics();
  EXPECT_EQ(m.columnWidth, 43);
  EXPECT_EQ(m.rowHeight, 36);
  EXPECT_EQ(m.side, 36);
  EXPECT_EQ(calendar_->boxForCell(0, 0), (Rect{13.5, 90, 36, 29}));
  EXPECT_EQ(calendar_->boxForCell(5, 6), (Rect{10 + 6 * 43 + 3.5, 90 + 5 * 36, 36, 29}));
  EXPECT_EQ(calendar_->weekDays()[0], "日");
  EXPECT_EQ(calendar_->weekDays()[6], "六");
}

TEST_F(CalendarTest, MetricsFollowTheViewSize) {
  // Columns of (W - 20) / 7 + 1 and rows of (H - 80) / 6, whole points; the
  // box is the smaller of the two square, 7 points less high, centred in its cell.
  struct Case {
    Size size;
    double columnWidth, rowHeight, side;
    Rect first, last;  // the boxes of cells (0, 0) and (5, 6)
  };
  // In the second row the column is narrower than the row is high, so the gap is vertical: (53 -
  // 43) / 2 puts the first box at 95. The centring uses the full square, before the 7 points come
  // off. In the third, 307 / 7 + 1 is 44.86, cut to 44.
  const Case cases[] = {
      {{300, 260}, 41, 30, 30, {15.5, 90, 30, 23}, {261.5, 240, 30, 23}},
      {{320, 400}, 43, 53, 43, {10, 95, 43, 36}, {268, 360, 43, 36}},
      {{327, 301}, 44, 36, 36, {14, 90, 36, 29}, {278, 270, 36, 29}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + " x " + std::to_string(c.size.height));
    JWCalendar calendar(Rect{{0, 0}, c.size});
    const auto m = calendar.metrics();
    EXPECT_EQ(m.columnWidth, c.columnWidth);
    EXPECT_EQ(m.rowHeight, c.rowHeight);
    EXPECT_EQ(m.side, c.side);
    EXPECT_EQ(calendar.boxForCell(0, 0), c.first);
    EXPECT_EQ(calendar.boxForCell(5, 6), c.last);
  }
}

TEST_F(CalendarTest, StartsOnTodayInHongKong) {
  const std::int64_t now = std::int64_t(platform::clock()->secondsSince1970());
  // Compared by address: the default is the shared Hong Kong calendar itself.
  EXPECT_EQ(&calendar_->calendar(), &hk());
  EXPECT_TRUE(hk().isDateInSameDay(calendar_->date(), now));
}

TEST_F(CalendarTest, MonthsAndTheirGrids) {
  struct Case {
    Ymd date;
    Ymd first;               // the first cell
    unsigned previousLength; // 0 when the month starts on a Sunday
    unsigned length;
    int firstNextCell;       // the cell of the next month's 1st
  };
  // The next month's 1st sits at the number of leading cells plus the month's length. March 2024
  // is preceded by 25 to 29 February, five cells, so 5 + 31 gives 36.
  const Case cases[] = {
      {{2023, 10, 15}, {2023, 10, 1}, 0, 31, 31},   // starts on a Sunday
      {{2015, 2, 10}, {2015, 2, 1}, 0, 28, 28},     // four full rows, then March from 1
      {{2024, 3, 31}, {2024, 2, 25}, 29, 31, 36},   // leap February before it
      {{2023, 12, 1}, {2023, 11, 26}, 30, 31, 36},
  };
  for (const auto& c : cases) {
    const auto [y, m, d] = c.date;
    calendar_->setDate(at(hk(), y, m, d));
    EXPECT_EQ(ymd(calendar_->components()), c.date);
    EXPECT_EQ(ymd(calendar_->firstDisplayComponents()), c.first) << y << "-" << m;
    EXPECT_EQ(calendar_->firstDisplayComponents().weekday, 1);
    // Zero is a flag for "no leading days", not a length, so code that indexes the grid has to
    // test for it first.
    EXPECT_EQ(calendar_->previousMonthLength(), c.previousLength) << y << "-" << m;
    EXPECT_EQ(calendar_->currentMonthLength(), c.length);
    const auto days = calendar_->gridDays();
    EXPECT_EQ(ymd(days[0].day), c.first);
    const auto& next = days[std::size_t(c.firstNextCell)];
    EXPECT_EQ(next.kind, JWCalendar::DayKind::NextMonth);
    EXPECT_EQ(next.day.day, 1);
    EXPECT_EQ(next.day.month, m == 12 ? 1 : m + 1);
    EXPECT_EQ(next.day.year, m == 12 ? y + 1 : y);
    EXPECT_EQ(days[std::size_t(c.firstNextCell - 1)].day.day, int(c.length));
    // At most 6 leading days and 31 of the month fill 37 of the 42 cells, so the last cell falls
    // in the next month whatever the date.
    EXPECT_EQ(days.back().kind, JWCalendar::DayKind::NextMonth);
  }
}

TEST_F(CalendarTest, TitleQuartersStepTheMonth) {
  struct Case {
    Ymd from;
    double x;  // where on the title
    Ymd to;
  };
  // On the 320-point title 20 and 300 fall in the outer quarters, 90 and 160 in the middle half. A
  // day the new month lacks is cut to its last one, as 31 March to 30 April.
  const Case cases[] = {
      {{2023, 3, 31}, 300, {2023, 4, 30}},  {{2023, 3, 31}, 20, {2023, 2, 28}},
      {{2024, 3, 31}, 20, {2024, 2, 29}},   {{2024, 1, 15}, 20, {2023, 12, 15}},
      {{2023, 12, 15}, 300, {2024, 1, 15}}, {{2023, 12, 15}, 160, {2023, 12, 15}},
      {{2023, 12, 15}, 90, {2023, 12, 15}},
  };
  for (const auto& c : cases) {
    const auto [y, m, d] = c.from;
    calendar_->setDate(at(hk(), y, m, d, 9, 41));
    picks_->picked.clear();
    tapAt(c.x, 30);
    EXPECT_EQ(ymd(calendar_->components()), c.to) << c.x;
    EXPECT_EQ(calendar_->components().hour, 9);
    EXPECT_EQ(calendar_->components().minute, 41);
    ASSERT_EQ(picks_->picked.size(), 1u);
    EXPECT_EQ(picks_->picked[0], std::make_pair(c.to, true));  // also when the month was kept
  }
}

TEST_F(CalendarTest, ATapInTheLowerPartOfADrawnRowPicksThatRow) {
  calendar_->setDate(at(hk(), 2024, 3, 13));  // the grid starts on Sunday 25 February
  for (int row = 0; row < 6; ++row) {
    // 29 is the box's lower edge in a 36-point row; rounding 29 / 36 instead of cutting it would
    // pick the row below.
    for (double into : {1.0, 17.0, 29.0}) {  // top, middle and the lower 20 points
      // Set again for each tap: row 0 picks 27 February and row 5 picks 2 April, and either
      // switches the grid to another month under the next tap.
      calendar_->setDate(at(hk(), 2024, 3, 13));
      picks_->picked.clear();
      tapAt(10 + 43 * 2 + 20, 90 + 36.0 * row + into);  // Tuesdays
      const std::int64_t expected = hk().dateByAddingDays(at(hk(), 2024, 2, 27), 7 * row);
      ASSERT_EQ(picks_->picked.size(), 1u) << row << " " << into;
      EXPECT_EQ(picks_->picked[0].first, ymd(hk().components(expected))) << row << " " << into;
    }
  }
  // A day of the next month shows that month, selected, and navigates.
  calendar_->setDate(at(hk(), 2024, 3, 13));
  picks_->picked.clear();
  // Row 5, column 3 is 38 days after 25 February: 3 April. The grid then starts on 31 March, which
  // puts the 10th in row 1, column 3.
  const Point april3 = cell(5, 3);
  tapAt(april3.x, april3.y);
  EXPECT_EQ(picks_->picked, (std::vector<std::pair<Ymd, bool>>{{{2024, 4, 3}, true}}));
  EXPECT_EQ(calendar_->components().month, 4);
  // A day of the shown month does not.
  const Point april10 = cell(1, 3);
  tapAt(april10.x, april10.y);
  EXPECT_EQ(picks_->picked.back(), std::make_pair(Ymd{2024, 4, 10}, false));
}

TEST_F(CalendarTest, TouchesOffTheGridPickNothing) {
  calendar_->setDate(at(hk(), 2024, 3, 13));
  const std::int64_t before = calendar_->date();
  // The grid spans x from 10 to 311 (7 columns of 43) and y from 90 to 306 (6 rows of 36); each
  // point lies outside one of these ranges.
  const Point offGrid[] = {{100, 80}, {100, 71}, {5, 200}, {315, 200}, {100, 5}, {100, 330}, {400, 200}};
  for (const Point p : offGrid) calendar_->touchAtPoint(p);
  tapAt(160, 85);  // the weekday names
  EXPECT_TRUE(picks_->picked.empty());
  EXPECT_EQ(calendar_->date(), before);
}

TEST_F(CalendarTest, NewYorkDaysAcrossDaylightSavingChanges) {
  calendar_->setCalendar(ny());
  struct Month {
    int year, month, from, to;  // days just after a change, each at 00:30
    Ymd first;
    unsigned previousLength;
  };
  // Stepping by 86,400 seconds would fail here: 00:30 on 13 March 2023 less 24 hours is 23:30 on
  // the 11th, as the 12th has 23 hours. In November, 00:30 on the 5th plus 24 hours is still the
  // 5th, at 23:30.
  const Month months[] = {
      {2023, 3, 12, 31, {2023, 2, 26}, 28},   // clocks forward on 12 March
      {2023, 11, 5, 30, {2023, 10, 29}, 31},  // back on 5 November
      {2024, 3, 10, 31, {2024, 2, 25}, 29},
  };
  for (const auto& m : months) {
    for (int day = m.from; day <= m.to; ++day) {
      calendar_->setDate(at(ny(), m.year, m.month, day, 0, 30));
      EXPECT_EQ(ymd(calendar_->components()), (Ymd{m.year, m.month, day}));
      EXPECT_EQ(ymd(calendar_->firstDisplayComponents()), m.first) << m.month << "/" << day;
      EXPECT_EQ(calendar_->firstDisplayComponents().hour, 0) << m.month << "/" << day;
      EXPECT_EQ(calendar_->previousMonthLength(), m.previousLength);
      // Every cell of the month holds its own day.
      const auto days = calendar_->gridDays();
      // Counts the leading days: for March 2023, 28 - 26 + 1 gives 3, so the 1st is in cell 3, a
      // Wednesday.
      const std::size_t firstCell = calendar_->previousMonthLength() > 0
                                        ? calendar_->previousMonthLength() - std::size_t(std::get<2>(m.first)) + 1
                                        : 0;
      for (int d = 1; d <= int(calendar_->currentMonthLength()); ++d) {
        EXPECT_EQ(ymd(days[firstCell + std::size_t(d - 1)].day), (Ymd{m.year, m.month, d}));
      }
      // And a tap on a cell picks the day drawn there.
      picks_->picked.clear();
      // 12 March 2023 is cell 3 + 11 = 14, row 2, column 0. It is already selected, and the tap is
      // still reported.
      const std::size_t index = firstCell + std::size_t(day - 1);
      const Point p = cell(int(index / 7), int(index % 7));
      calendar_->touchAtPoint(p);
      ASSERT_EQ(picks_->picked.size(), 1u);
      EXPECT_EQ(picks_->picked[0].first, (Ymd{m.year, m.month, day})) << m.month << "/" << day;
    }
  }
}

TEST_F(CalendarTest, FollowsTheCalendarTheScreenSets) {
  // Late on 31 March in New York is already 1 April in Hong Kong.
  const std::int64_t instant = at(ny(), 2023, 3, 31, 23, 30);
  // This instant is 03:30 UTC, 11:30 in the morning in Hong Kong. Changing the calendar keeps the
  // instant and reads it anew, so the shown month goes back from April to March.
  calendar_->setDate(instant);
  EXPECT_EQ(ymd(calendar_->components()), (Ymd{2023, 4, 1}));
  calendar_->setCalendar(ny());
  EXPECT_EQ(calendar_->date(), instant);
  EXPECT_EQ(ymd(calendar_->components()), (Ymd{2023, 3, 31}));
  EXPECT_EQ(calendar_->currentMonthLength(), 31u);
}

TEST_F(CalendarTest, DrawsEnabledAndSelectedDays) {
  calendar_->setDate(at(hk(), 2023, 10, 18));
  picks_->enabled = {{2023, 10, 3}, {2023, 10, 18}, {2023, 11, 2}};
  const Image shot = calendar_->snapshotImage(2, true);
  ASSERT_TRUE(shot.writePng((testsupport::freshFolder("calendar") / "october.png").string()));
  // Asked once for each day of October, in order.
  ASSERT_EQ(picks_->asked.size(), 31u);
  // The list was not cleared before the snapshot, so 31 entries also mean that setting the date
  // asked nothing.
  EXPECT_EQ(picks_->asked.front(), (Ymd{2023, 10, 1}));
  EXPECT_EQ(picks_->asked.back(), (Ymd{2023, 10, 31}));
  // A box's top-left corner, clear of the number.
  auto corner = [&](int row, int column) {
    const Rect b = calendar_->boxForCell(row, column);
    // The snapshot has 2 pixels to the point, so view coordinates are doubled; 3 more pixels step
    // inside the box.
    return rgbAt(shot, int(2 * b.x()) + 3, int(2 * b.y()) + 3);
  };
  EXPECT_EQ(corner(0, 2), (Rgb{91, 96, 104}));    // 3 October, enabled
  EXPECT_EQ(corner(2, 3), (Rgb{36, 38, 46}));     // 18 October, selected
  EXPECT_EQ(corner(0, 3), (Rgb{185, 188, 195}));  // 4 October, disabled: no box
  EXPECT_EQ(corner(4, 4), (Rgb{185, 188, 195}));  // 2 November: no box, though "enabled"
  EXPECT_EQ(rgbAt(shot, 2 * 160, 2 * 8), (Rgb{91, 96, 104}));  // the title bar

  // Without a delegate every day is disabled; the selected one is still boxed.
  calendar_->setDelegate({});
  const Image bare = calendar_->snapshotImage(2, true);
  const Rect third = calendar_->boxForCell(0, 2);
  EXPECT_EQ(rgbAt(bare, int(2 * third.x()) + 3, int(2 * third.y()) + 3), (Rgb{185, 188, 195}));
  const Rect selected = calendar_->boxForCell(2, 3);
  EXPECT_EQ(rgbAt(bare, int(2 * selected.x()) + 3, int(2 * selected.y()) + 3), (Rgb{36, 38, 46}));
}

TEST_F(CalendarTest, TooSmallACalendarIgnoresTouches) {
  // Heights of 80 and 85 leave less than a whole point for each of the six rows. A width of 20
  // leaves nothing between the side margins, though the column formula still yields 1, so the
  // width needs its own check.
  for (const Rect frame : {Rect{0, 0, 320, 80}, Rect{0, 0, 320, 85}, Rect{0, 0, 20, 300}, Rect{0, 0, 0, 0}}) {
    auto small = std::make_shared<JWCalendar>(frame);
    auto picks = std::make_shared<Picks>();
    small->setDelegate(picks);
    const std::int64_t before = small->date();
    for (double y : {5.0, 30.0, 60.0, 75.0, 79.0, 100.0, 200.0}) {
      for (double x : {0.0, 5.0, 11.0, 100.0, 300.0}) small->touchAtPoint({x, y});
    }
    EXPECT_TRUE(picks->picked.empty()) << frame.width() << "x" << frame.height();
    EXPECT_EQ(small->date(), before);
    EXPECT_FALSE(small->dateAtPoint({100, 95}).has_value());
    (void)small->snapshotImage(1, true);  // draws its title and no grid
  }
}

}  // namespace
