/*
 * Checks which years, months and days are offered for an order's expiry, each window being built
 * from a fixed Unix time. It spans fourteen days counted from today, so the last offered day is
 * today plus 13, and the chosen day comes back as 23:59:59 Hong Kong time. The tests read the
 * columns, move the choice by row with select or by time with setExpiry, then look at chosen or
 * expiry. A choice that falls outside the window is moved to the nearest offered day.
 */
#include "ui/trade/JWTradeExpiryWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the titles as they stand now. The day and month rows depend on what is selected, so call
// it again after each change of month or year.
std::vector<std::string> expiryWindowTitles(const JWTradeExpiryWindow& window, int column) {
  std::vector<std::string> titles;
  for (int r = 0; r < window.numberOfRows(column); ++r) titles.push_back(window.title(r, column));
  return titles;
}

using Column = JWTradeExpiryWindow::Column;

TEST(TradeExpiryWindowTest, OneMonthOffersFourteenTwoDigitDays) {
  JWTradeExpiryWindow window(1394424000);  // 2014-03-10, noon in Hong Kong
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnYear), std::vector<std::string>{"2014"});
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnMonth), std::vector<std::string>{"3"});
  const auto days = expiryWindowTitles(window, Column::ColumnDay);
  ASSERT_EQ(days.size(), 14u);
  EXPECT_EQ(days.front(), "10");
  EXPECT_EQ(days.back(), "23");
  // Rows count from 0 at today, so row 5 is 10 + 5, the 15th.
  window.select(5, Column::ColumnDay);
  EXPECT_EQ(window.expiry(), 1394899199);  // 2014-03-15 23:59:59 Hong Kong
  EXPECT_EQ(window.selectedRow(Column::ColumnDay), 5);
}

TEST(TradeExpiryWindowTest, AMonthEndSplitsTheDaysAndAChangeOfMonthKeepsTheDayInside) {
  JWTradeExpiryWindow window(1395720000);  // 2014-03-25
  // The 25th plus 13 days is 7 April, which leaves seven days in each month.
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnMonth), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnDay),
            (std::vector<std::string>{"25", "26", "27", "28", "29", "30", "31"}));
  window.select(3, Column::ColumnDay);  // the 28th
  window.select(1, Column::ColumnMonth);
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnDay),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  // The 28th of April is past the window: the last offered day instead.
  EXPECT_EQ(window.chosen().day, 7);
  EXPECT_EQ(window.expiry(), 1396886399);
  // Row 2 of April is the 3rd. Back in March the rows run from 25 to 31, so day 3 is raised to 25.
  window.select(2, Column::ColumnDay);
  window.select(0, Column::ColumnMonth);  // the 3rd of March is before today
  EXPECT_EQ(window.chosen().day, 25);
}

TEST(TradeExpiryWindowTest, AYearEndOffersDecemberAndJanuary) {
  JWTradeExpiryWindow window(1419739200);  // 2014-12-28
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnYear), (std::vector<std::string>{"2014", "2015"}));
  // The 28th plus 13 days is 10 January: four days in December, ten in January. The month column
  // lists the chosen year's months, so January shows once 2015 is selected.
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnMonth), std::vector<std::string>{"12"});
  window.select(1, Column::ColumnYear);
  EXPECT_EQ(expiryWindowTitles(window, Column::ColumnMonth), std::vector<std::string>{"01"});
  EXPECT_EQ(window.numberOfRows(Column::ColumnDay), 10);
  EXPECT_EQ(window.chosen().day, 10);  // the 28th moved to the last offered January day
  window.select(2, Column::ColumnDay);
  EXPECT_EQ(window.expiry(), 1420300799);  // 2015-01-03 23:59:59
}

TEST(TradeExpiryWindowTest, AWindowEndingOnTheLastDayOffersNoEmptyMonthOrYear) {
  struct Case { int64_t now; int years; int months; const char* lastDay; };
  // Fourteen days from the 18th end on the 31st: the month after holds no day.
  for (const Case c : {Case{1395115200, 1, 1, "31"}, Case{1418875200, 1, 1, "31"}}) {
    JWTradeExpiryWindow window(c.now);
    EXPECT_EQ(window.numberOfRows(Column::ColumnYear), c.years) << c.now;
    EXPECT_EQ(window.numberOfRows(Column::ColumnMonth), c.months) << c.now;
    const auto days = expiryWindowTitles(window, Column::ColumnDay);
    ASSERT_EQ(days.size(), 14u);
    EXPECT_EQ(days.back(), c.lastDay);
    // Rows past the end are ignored.
    window.select(1, Column::ColumnMonth);
    // Fourteen rows are numbered 0 to 13, so 14 is the first index past the end.
    window.select(14, Column::ColumnDay);
    EXPECT_EQ(window.chosen().day, 18);
  }
}

TEST(TradeExpiryWindowTest, AnExpiryOutsideTheWindowTakesTheNearestOfferedDay) {
  JWTradeExpiryWindow window(1395115200);  // 2014-03-18
  window.setExpiry(1396886399.0);          // 2014-04-07: past the 31st
  // 31 March at 23:59:59: the start at noon on the 18th, plus 13 * 86400, plus 43199 seconds.
  EXPECT_EQ(window.expiry(), 1396281599);
  window.setExpiry(1394899199.0);  // 2014-03-15: before today
  EXPECT_EQ(window.expiry(), window.endOfToday());
  window.setExpiry(std::nullopt);
  EXPECT_EQ(window.chosen().day, 18);
}

}  // namespace
