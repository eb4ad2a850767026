#pragma once

// When a paper account trades: in the sessions of its market's calendar, as
// a broker does (orders placed outside them wait for the next opening and
// expire at the close of their day), or around the clock, for the tests'
// market and --always-open (orders never wait and never expire).
//
// A plain value; safe from any thread.

#include "devbroker/TradingCalendar.h"

#include <cstdint>

namespace devbroker {

class TradingHours {
 public:
  // No day: what an order of an always-open market trades on.
  static constexpr int32_t kAnyDay = TradingCalendar::kNoDay;

  // Market 1 Hong Kong, 10 the US.
  TradingHours(int marketID = 1, bool alwaysOpen = true) : marketID_(marketID), alwaysOpen_(alwaysOpen) {}

  bool alwaysOpen() const { return alwaysOpen_; }
  int marketID() const { return marketID_; }
  // Continuous trading goes on at `now`.
  bool trading(int64_t now) const;
  // The trading day an order placed at `now` is good for: today until its
  // close, else the next trading day.
  int32_t orderDay(int64_t now) const;
  // The day of the next opening auction an auction order placed at `now`
  // takes part in: today until the auction stops taking orders (Hong Kong
  // 9:20), else the next trading day.
  int32_t auctionDay(int64_t now) const;
  // The first opening and the last close of a trading day.
  int64_t opening(int32_t day) const;
  int64_t closing(int32_t day) const;
  // An order of `day` has had its chance at `now`: its day has closed.
  bool expired(int32_t day, int64_t now) const;
  // Auction orders of `day` may no longer be changed or cancelled: from
  // 9:15 of that day until its opening.
  bool auctionLocked(int32_t day, int64_t now) const;
  // The local calendar day of an instant (days since 1970).
  int32_t localDay(int64_t now) const;

 private:
  int marketID_;
  bool alwaysOpen_;
};

}  // namespace devbroker
