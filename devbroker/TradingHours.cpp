/*
 * Decides which local day an order belongs to, and whether trading, expiry or the auction lock
 * applies at a given instant. The day chosen by orderDay or auctionDay is what expired and
 * auctionLocked later take. An always-open market skips the calendar in these decisions, while
 * opening, closing and localDay still consult it.
 */
#include "devbroker/TradingHours.h"

namespace devbroker {

namespace {
constexpr int kAuctionInputEnds = 9 * 60 + 20;   // local minutes: orders for the auction until 9:20
constexpr int kAuctionLockBegins = 9 * 60 + 15;  // no change or cancel from 9:15
}  // namespace

bool TradingHours::trading(int64_t now) const {
  if (alwaysOpen_) return true;
  return TradingCalendar().sessionAt(marketID_, now).has_value();
}

int32_t TradingHours::localDay(int64_t now) const { return TradingCalendar().localDay(marketID_, now); }

int32_t TradingHours::orderDay(int64_t now) const {
  if (alwaysOpen_) return kAnyDay;
  const TradingCalendar calendar;
  const int32_t today = calendar.localDay(marketID_, now);
  const auto sessions = calendar.daySessions(marketID_, today);
  // Before the opening and during lunch the order is still for today; from the exact closing
  // second it goes to the next trading day.
  if (!sessions.empty() && now < sessions.back().end) return today;
  return calendar.nextTradingDay(marketID_, today);
}

int32_t TradingHours::auctionDay(int64_t now) const {
  if (alwaysOpen_) return kAnyDay;
  const TradingCalendar calendar;
  const int32_t today = calendar.localDay(marketID_, now);
  if (calendar.isTradingDay(marketID_, today) && calendar.minuteOfDay(marketID_, now) < kAuctionInputEnds) return today;
  return calendar.nextTradingDay(marketID_, today);
}

int64_t TradingHours::opening(int32_t day) const {
  const auto sessions = TradingCalendar().daySessions(marketID_, day);
  return sessions.empty() ? 0 : sessions.front().begin;
}

int64_t TradingHours::closing(int32_t day) const {
  const auto sessions = TradingCalendar().daySessions(marketID_, day);
  return sessions.empty() ? 0 : sessions.back().end;
}

bool TradingHours::expired(int32_t day, int64_t now) const {
  if (alwaysOpen_ || day == kAnyDay) return false;
  const int64_t close = closing(day);
  // A day without sessions has close 0 and counts as expired at once.
  return close == 0 || now > close;
}

bool TradingHours::auctionLocked(int32_t day, int64_t now) const {
  if (alwaysOpen_ || day == kAnyDay) return false;
  const TradingCalendar calendar;
  if (calendar.localDay(marketID_, now) != day) return false;
  // From 9:15 to 9:20 auctionDay still returns today, so an order entered then is locked
  // immediately.
  return calendar.minuteOfDay(marketID_, now) >= kAuctionLockBegins && now < opening(day);
}

}  // namespace devbroker
