#pragma once

// The broker side of the one-shot quote requests and of the sorted lists:
// sorted and warrant lists 6203, tick history 6126, click-to-refresh quota
// 6511 and quote 6512 (a quota per user, spent by each quote), warrants of a
// security 6124, trade days 6125, information lists 6501, plate lists 6401
// (answered "current" when the client's sequence is the server's) and the
// hardware information 9001 (recorded, not answered).
//
// The warrant list of an underlying (6203, list types 1 and 2) comes from the
// market's universe, filtered by kind and maturity as the warrant finder
// asks and sorted by turnover, largest first; a list a test sets wins.
//
// Replies of a command can be held and released later, in either order, so
// tests see answers arrive out of request order.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devbroker {

struct HistoryTick {
  uint64_t key = 0;
  uint32_t time = 0;
  uint32_t price = 0;
  uint32_t volume = 0;
  uint8_t type = 0;
  uint8_t direction = 0;
};

struct ClickQuota {
  uint32_t lastClickTime = 0;
  uint16_t total = 20;
  uint16_t left = 20;
};

struct BookLevel {
  uint32_t price = 0;
  uint64_t volume = 0;
  uint16_t orders = 0;
};

// One side of a click-to-refresh book: 1 ask, 2 bid.
struct BookSide {
  uint8_t side = 1;
  std::vector<BookLevel> levels;
};

struct InfoListItem {
  uint32_t infoID = 0;
  uint16_t type = 0;
  uint32_t time = 0;
  std::string title;
  std::string url;
};

class QuoteRequestService {
 public:
  QuoteRequestService(DevBrokerServer& server, QuoteSessionService& session);
  ~QuoteRequestService();
  QuoteRequestService(const QuoteRequestService&) = delete;
  QuoteRequestService& operator=(const QuoteRequestService&) = delete;

  // The securities whose warrants the lists of an underlying give, and the
  // market their turnover and clock come from (not owned; it outlives this).
  void setMarket(std::vector<MarketInstrument> universe, const SyntheticMarket* market);
  // The warrants of an underlying the universe lists for a filter (month
  // bits 16 within three months, 32 later; kind bits 1 call, 2 put, 4 bull,
  // 8 bear; no bit of a group means all of it), largest turnover first.
  std::vector<uint64_t> warrantsOf(uint64_t underlying, uint8_t filter) const;

  // The list answered for a stock ID (0 for the market-wide lists) and a
  // list type; result 0 unless set otherwise.
  void setSortedList(uint64_t stockID, uint8_t listType, std::vector<uint64_t> ids, uint8_t result = 0);
  // A stock's ticks, oldest first; a request for keys below K gets the 100
  // newest of them, newest first, and the key of the oldest sent as next key
  // (0 when none older remain).
  void setTickHistory(uint64_t stockID, std::vector<HistoryTick> ticks);
  // A nonzero result answers the stock's tick requests with that failure
  // (and nothing after it); 0 answers them again.
  void setTickFailure(uint64_t stockID, uint8_t result);
  void setClickQuota(uint64_t userID, ClickQuota quota);
  ClickQuota clickQuota(uint64_t userID) const;
  void setClickBook(uint64_t stockID, uint32_t current, uint32_t lastClose, std::vector<BookSide> sides);
  void setWarrants(uint64_t securityID, std::vector<uint64_t> ids);
  void setInfoList(uint64_t stockID, uint32_t sequence, std::vector<InfoListItem> items, uint8_t result = 0);
  void setPlateList(uint16_t market, uint32_t sequence, std::vector<uint64_t> ids);

  // Replies of `command` wait until released; release sends the waiting
  // ones, in arrival order or reversed.
  void holdReplies(uint16_t command, bool hold);
  size_t heldReplies(uint16_t command) const;
  void releaseReplies(uint16_t command, bool reversed);
  // Sends the waiting replies, each under the serial of the request after
  // its own (the last under the first's): a server that mixes its answers up.
  void releaseRepliesUnderOtherSerials(uint16_t command);

  // Requests received, with their bodies, in arrival order.
  std::vector<QuoteRequest> requests(uint16_t command) const;

 private:
  struct SortedList {
    std::vector<uint64_t> ids;
    uint8_t result = 0;
  };
  struct ClickBook {
    uint32_t current = 0;
    uint32_t lastClose = 0;
    std::vector<BookSide> sides;
  };
  struct InfoList {
    uint32_t sequence = 0;
    std::vector<InfoListItem> items;
    uint8_t result = 0;
  };
  struct PlateList {
    uint32_t sequence = 0;
    std::vector<uint64_t> ids;
  };
  struct HeldReply {
    std::weak_ptr<FrameConnection> connection;
    Frame request;
    std::vector<uint8_t> body;
  };

  void onRequest(FrameConnection& connection, const Frame& frame);
  // Nothing when the command has no reply or the connection is not logged in.
  std::optional<std::vector<uint8_t>> answer(FrameConnection& connection, const Frame& frame);

  DevBrokerServer& server_;
  QuoteSessionService& session_;
  std::vector<MarketInstrument> warrantUniverse_;  // set before the server runs
  const SyntheticMarket* market_ = nullptr;
  mutable std::mutex mutex_;
  std::map<std::pair<uint64_t, uint8_t>, SortedList> sortedLists_;
  std::map<uint64_t, std::vector<HistoryTick>> ticks_;
  std::map<uint64_t, uint8_t> tickFailures_;
  std::map<uint64_t, ClickQuota> quotas_;
  std::map<uint64_t, ClickBook> books_;
  std::map<uint64_t, std::vector<uint64_t>> warrants_;
  std::map<uint64_t, InfoList> infoLists_;
  std::map<uint16_t, PlateList> plates_;
  std::map<uint16_t, bool> hold_;
  std::map<uint16_t, std::vector<HeldReply>> held_;
  std::vector<QuoteRequest> requests_;
};

}  // namespace devbroker
