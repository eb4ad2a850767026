#pragma once

// The broker side of the trading-time (6150) and suspension (6152) table
// commands, answered from the trading calendars and paged. Every request is
// answered, a malformed one with a failure result, because the client's
// routine waits for each reply. Scripted faults bend the next replies.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread. Destroying the service takes its handlers off the
// broker, after one under way has returned.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/TradingCalendar.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace devbroker {

struct TimeTableFault {
  enum class Kind {
    kNone,        // the reply as it is
    kFailure,     // result `result`, nothing after it
    kCutShort,    // the body cut to `keepBytes` bytes
    kRepeatNext,  // "next start" is the request's own start: a page that never advances
  };
  Kind kind = Kind::kFailure;
  uint8_t result = 2;
  size_t keepBytes = 0;

  static TimeTableFault none() { return {Kind::kNone, 0, 0}; }
  static TimeTableFault failure(uint8_t result) { return {Kind::kFailure, result, 0}; }
  static TimeTableFault cutShort(size_t keepBytes) { return {Kind::kCutShort, 0, keepBytes}; }
  static TimeTableFault repeatNext() { return {Kind::kRepeatNext, 0, 0}; }
};

struct TimeTableRequest {
  uint16_t command = 0;
  uint8_t marketID = 0;    // 6150
  uint8_t klineType = 0;   // 6150
  uint64_t stockID = 0;    // 6152
  uint32_t startTime = 0;
  uint32_t endTime = 0;
};

class TimeTableService {
 public:
  static constexpr size_t kDefaultPageSize = 150;

  explicit TimeTableService(DevBrokerServer& server);
  ~TimeTableService();
  TimeTableService(const TimeTableService&) = delete;
  TimeTableService& operator=(const TimeTableService&) = delete;

  // "Now" for the tables (Unix seconds): they reach the end of that day in
  // the market's zone. The system clock by default.
  void setNow(std::function<int64_t()> now);
  void setPageSize(size_t sections);
  // The market of each stock for 6152 (Hong Kong when unknown).
  void setStockMarkets(std::map<uint64_t, int> markets);
  // Faults applied, one each, to the next replies of that command.
  void scriptFaults(uint16_t command, std::vector<TimeTableFault> faults);

  std::vector<TimeTableRequest> requests() const;
  std::vector<TimeTableRequest> requests(uint16_t command) const;

  // The whole table a request names, before paging: the sessions for the
  // minute types (wire kline types 1 and 6 to 9), one instant a period for
  // day, week, month and year (2 to 5); empty for any other.
  std::vector<TradingSession> tradeTable(int marketID, int klineType, int64_t from, int64_t to,
                                         size_t limit = SIZE_MAX) const;
  // Reply bodies, without faults.
  std::vector<uint8_t> tradeReply(const std::vector<uint8_t>& request) const;
  std::vector<uint8_t> suspendReply(const std::vector<uint8_t>& request) const;

  const TradingCalendar& calendar() const { return calendar_; }

 private:
  void onTradeTable(FrameConnection& connection, const Frame& frame);
  void onSuspendTable(FrameConnection& connection, const Frame& frame);
  std::vector<uint8_t> withFault(uint16_t command, std::vector<uint8_t> body, size_t resultOffset,
                                 uint32_t requestStart) const;
  int64_t endOfToday(int marketID) const;

  DevBrokerServer& server_;
  TradingCalendar calendar_;
  mutable std::mutex mutex_;
  std::function<int64_t()> now_;
  size_t pageSize_ = kDefaultPageSize;
  std::map<uint64_t, int> stockMarkets_;
  mutable std::map<uint16_t, std::deque<TimeTableFault>> faults_;
  std::vector<TimeTableRequest> requests_;
};

}  // namespace devbroker
