#pragma once

// The broker side of the price notices: the notices of each user by stock,
// the paged list 6801 (zip mode 2: each page a zlib stream), setting a
// stock's notices 6802 (pushed to the user's other connections as 6803),
// and the pushes 6803 and 6804 on request. Faults on request: a page that
// does not inflate, a next start that repeats.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace devbroker {

struct StockPriceNotice {
  uint8_t repeatFlag = 2;  // 1 repeat, 2 once
  std::map<uint8_t, uint32_t> notices;
};

class PriceNoticeService {
 public:
  PriceNoticeService(DevBrokerServer& server, QuoteSessionService& session);
  ~PriceNoticeService();
  PriceNoticeService(const PriceNoticeService&) = delete;
  PriceNoticeService& operator=(const PriceNoticeService&) = delete;

  void setNotices(uint64_t userID, std::map<uint64_t, StockPriceNotice> notices);
  std::map<uint64_t, StockPriceNotice> notices(uint64_t userID) const;
  // Records per page (at least 1).
  void setPageSize(size_t records);
  // The page with this number (from 0) is sent as bytes that do not inflate.
  void corruptPage(std::optional<unsigned> page);
  // Every page names its own start as the next one.
  void repeatNextStart(bool repeat);

  // Pushes to every quote connection of the user; false when it has none.
  bool pushChanged(uint64_t userID, uint64_t stockID, const StockPriceNotice& notice);
  bool pushDue(uint64_t userID, uint64_t stockID, const std::map<uint8_t, uint32_t>& notices);

  std::vector<QuoteRequest> requests(uint16_t command) const;

  // A notice list: u16 count, then the records.
  static std::vector<uint8_t> noticeList(const std::vector<std::pair<uint64_t, StockPriceNotice>>& records);

 private:
  void onFetch(FrameConnection& connection, const Frame& frame);
  void onSet(FrameConnection& connection, const Frame& frame);
  void record(const FrameConnection& connection, const Frame& frame);
  static std::vector<uint8_t> changedBody(uint64_t stockID, const StockPriceNotice& notice);

  DevBrokerServer& server_;
  QuoteSessionService& session_;
  mutable std::mutex mutex_;
  std::map<uint64_t, std::map<uint64_t, StockPriceNotice>> notices_;
  size_t pageSize_ = 50;
  std::optional<unsigned> corruptPage_;
  bool repeatNext_ = false;
  std::vector<QuoteRequest> requests_;
};

}  // namespace devbroker
