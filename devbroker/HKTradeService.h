#pragma once

// The broker side of the Hong Kong trade commands: a paper account per user
// that fills against the synthetic market. It answers switch user (2011),
// account information (2021), today's executions, orders and conditional
// orders page by page (2101, 2201, 2231), placing, modifying and the order
// settings (2211-2213, 2241-2243) and history (4023-4025), and pushes every
// change to the user's trade connections (2022, 2102, 2202, 2232).
// Refusals and cut replies can be scripted for fault tests.
//
// It checks what a Hong Kong broker checks: the trading account (users the
// book gives no Hong Kong account are refused), board lots, the price steps
// of the spread table, cash and shares; it trades in the market's sessions
// when the market follows its calendar (TradingHours), and keeps the IPO
// money of the IPO service (IpoFunds). With a state store each account is
// written there as it changes and read back at start.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread.

#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/HKPaperAccount.h"
#include "devbroker/IpoFunds.h"
#include "devbroker/OrderRequestLog.h"
#include "devbroker/PeriodicWorker.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TradeSessionService.h"
#include "engine/wire/util_byteios_net.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devbroker {

class HKTradeService : public IpoFunds {
 public:
  // Registers the commands; build it after `session`, whose handlers of the
  // same commands it replaces. `instruments` maps codes to the market's IDs.
  HKTradeService(DevBrokerServer& server, TradeSessionService& session, SyntheticMarket& market,
                 std::vector<MarketInstrument> instruments);
  ~HKTradeService() override;
  HKTradeService(const HKTradeService&) = delete;
  HKTradeService& operator=(const HKTradeService&) = delete;

  // Records per page of the paged lists and history.
  void setPageSize(uint32_t records);
  // Shares one match fills at most (large orders then fill in parts).
  void setMaxFillPerMatch(uint64_t shares);
  // Every order of a few lots fills in parts: a quarter of it (in whole
  // board lots) a match, so a partly filled order shows before the last fill.
  void setPartialFills(bool on);
  // Cash of accounts opened from now on, in thousandths.
  void setInitialCash(int64_t thousandths);
  // The next reply to `command` refuses with `result` and `errorCode`.
  void scriptRefusal(uint16_t command, uint8_t result, uint16_t errorCode);
  // The next reply to `command` is cut to its first `bytes` bytes.
  void scriptCut(uint16_t command, size_t bytes);

  // Fills and fires what the current prices allow, for every account, and
  // pushes the changes.
  void matchNow();
  // matchNow() on a thread of its own every `interval`, until stop().
  void start(std::chrono::milliseconds interval);
  void stop();

  // Reads the accounts the store holds and writes each change there from
  // now on. Before start(); the store must outlive this service.
  void useStateStore(BrokerStateStore* store);

  // The Hong Kong requests received, in order.
  std::vector<TradeRequest> requests() const;
  // Every order request (place, modify, settings of orders and conditional
  // orders) with the answer given, refused ones included.
  std::vector<OrderRequestRecord> orderLog() const;
  // A copy of a user's account, if one was opened.
  std::optional<HKPaperAccount> account(uint64_t userID) const;

  // 0 when an order of `quantity` at `price` (thousandths; 0 for an auction
  // order) passes the board lot and the price steps of the instrument,
  // else the refusal's code.
  static uint16_t checkOrder(const MarketInstrument& instrument, uint8_t orderType, uint64_t quantity, uint32_t price);

  // IpoFunds.
  std::optional<int64_t> ipoAvailable(uint64_t userID) override;
  void settleIpo(uint64_t userID, const std::vector<IpoSettlement>& subscriptions) override;

 private:
  struct Scripted {
    bool cut = false;
    size_t bytes = 0;
    uint8_t result = 0;
    uint16_t errorCode = 0;
  };
  struct Push {
    uint64_t userID = 0;
    uint16_t command = 0;
    std::vector<uint8_t> body;
  };

  void onRequest(FrameConnection& connection, const Frame& frame);
  std::vector<uint8_t> answer(uint64_t userID, uint16_t command, util_byteios_net& r, std::optional<Scripted> script,
                              std::vector<Push>& pushes, OrderRequestRecord& logged);
  // The user's account, opened on first use; nullptr for a user the book
  // gives no Hong Kong account. Under the lock.
  HKPaperAccount* accountOf(uint64_t userID);
  HKPaperAccount::PriceSource prices() const;
  const MarketInstrument* instrument(const std::string& code) const;
  // Under the lock: how the account fills (its largest part, its lots).
  void setFills(HKPaperAccount& account) const;
  uint64_t now() const;
  void collectPushes(uint64_t userID, const HKPaperChanges& changes, std::vector<Push>& pushes);
  void send(const std::vector<Push>& pushes);
  // Under the lock: writes the user's account to the store, if any.
  void save(uint64_t userID);

  DevBrokerServer& server_;
  TradeSessionService& session_;
  SyntheticMarket& market_;
  std::map<std::string, MarketInstrument> instruments_;
  TradingHours hours_;

  mutable std::mutex mutex_;
  uint32_t pageSize_ = 20;
  int64_t initialCash_ = 1'000'000'000;
  uint64_t maxFill_ = UINT64_MAX;
  bool partialFills_ = false;
  std::map<uint16_t, std::deque<Scripted>> scripts_;
  std::map<uint64_t, HKPaperAccount> accounts_;
  std::vector<TradeRequest> requests_;
  std::vector<OrderRequestRecord> orderLog_;
  BrokerStateStore* store_ = nullptr;

  PeriodicWorker worker_;
};

}  // namespace devbroker
