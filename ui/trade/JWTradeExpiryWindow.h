#pragma once

// The days a conditional order may expire on: today and the 13 days after it
// in Hong Kong time, offered in a picker of three columns (year, month, day).
// The year and month columns list only the years and months that hold an
// offered day, and the chosen day always stays among the offered days: a
// change of year or month moves it to the nearest offered day of the new
// month. The chosen expiry is the end (23:59:59) of the chosen day.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQCalendar.h"

class JWTradeExpiryWindow {
 public:
  static constexpr int kOfferedDays = 14;
  enum Column : int { ColumnYear = 0, ColumnMonth = 1, ColumnDay = 2 };

  // The window of the Hong Kong day that holds `now` (Unix seconds); today
  // is chosen.
  explicit JWTradeExpiryWindow(int64_t now);

  // The end of today, Hong Kong time.
  double endOfToday() const;

  int numberOfColumns() const { return 3; }
  int numberOfRows(int column) const;
  std::string title(int row, int column) const;
  int selectedRow(int column) const;
  // A row of a column chosen; rows out of range are ignored.
  void select(int row, int column);

  // Chooses the day of an expiry (Unix seconds); a day outside the window
  // takes the nearest offered day, none takes today.
  void setExpiry(std::optional<double> expiry);
  // The end of the chosen day.
  double expiry() const;
  // The Hong Kong day of a moment as yyyymmdd, to compare days.
  static int dayOf(double moment);
  const JQDateComponents& chosen() const { return chosen_; }

 private:
  std::vector<int> years() const;
  std::vector<int> monthsOf(int year) const;
  std::vector<int> daysOf(int year, int month) const;
  double endOf(const JQDateComponents& day) const;
  // Keeps the chosen year and month and moves the day into the offered days of that month.
  void clampDay();

  std::vector<JQDateComponents> days_;
  JQDateComponents chosen_;
};
