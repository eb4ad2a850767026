#pragma once

// The broker side of US trading: the JSON commands 2511-2541 and 4521-4523 of
// a logged-in trade connection, served from one USPaperAccount per user.
// Requests and replies carry a u32 JSON length and the JSON text (requests
// preceded by the session token); every change an action or a matching pass
// makes is pushed to the user's trade connections (2522 cash, 2524
// positions, 2532 executions, 2534 orders, 2542 statistics).
//
// For fault tests, the next reply of a command can be scripted: an error
// ("Result" and "ErrDesc", nothing changed) or exact body bytes.
//
// A user the book gives no US account sees one not opened (state 0, no
// cash) and has every order refused. Orders trade in the market's sessions
// when the market follows its calendar. With a state store each account is
// written there as it changes and read back at start.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread. Destroy it only while the broker is stopped.

#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/OrderRequestLog.h"
#include "devbroker/PeriodicWorker.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TradeSessionService.h"
#include "devbroker/USPaperAccount.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devbroker {

// One US request as the broker read it; `body` is nullopt when unreadable.
struct USTradeRequest {
  uint64_t connection = 0;
  uint64_t userID = 0;
  uint16_t command = 0;
  std::optional<nlohmann::json> body;
};

class USTradeService {
 public:
  static constexpr size_t kDefaultPageSize = 20;

  // Registers the US commands; build it after TradeSessionService so these
  // handlers replace the session's silent ones. `universe` maps symbols to
  // the market's instruments (US stocks only are traded).
  USTradeService(DevBrokerServer& server, TradeSessionService& session, SyntheticMarket& market,
                 std::vector<MarketInstrument> universe);
  ~USTradeService();
  USTradeService(const USTradeService&) = delete;
  USTradeService& operator=(const USTradeService&) = delete;

  // Records per page of the paged lists and histories (at least 1).
  void setPageSize(size_t records);
  // Shares an order may fill per matching pass; 0 fills whole.
  void setLiquidity(int64_t sharesPerPass);
  // Every order fills in parts: a quarter of it a matching pass, so a partly
  // filled order shows before the last fill.
  void setPartialFills(bool on);
  // Unix seconds of "now"; the market's clock when unset.
  void setClock(std::function<double()> now);

  // The next reply to `command` carries this result (and text) and changes nothing.
  void scriptError(uint16_t command, int result, std::optional<std::string> errDesc);
  // The next reply to `command` is exactly these body bytes.
  void scriptBody(uint16_t command, std::vector<uint8_t> body);
  // A body as the protocol frames it: u32 length, then the compact JSON.
  static std::vector<uint8_t> jsonBody(const nlohmann::json& object);

  // One matching pass over every account, pushing what changed.
  void matchOrders();
  // Matching passes every `interval` on a thread of their own, until stop().
  void start(std::chrono::milliseconds interval);
  void stop();

  // Sends a body to every logged-in trade connection of the user.
  void push(uint64_t userID, uint16_t command, const nlohmann::json& object);

  // Reads the accounts the store holds and writes each change there from
  // now on. Before start(); the store must outlive this service.
  void useStateStore(BrokerStateStore* store);

  std::vector<USTradeRequest> requests() const;
  // Every order request (2535 place, 2536 cancel, 2537 modify) with the
  // answer given, refused ones included.
  std::vector<OrderRequestRecord> orderLog() const;
  // A copy of a user's account state read under the lock (an empty account
  // for a user without one).
  template <class F>
  auto withAccount(uint64_t userID, F&& read) {
    std::lock_guard lock(mutex_);
    USPaperAccount* account = accountFor(userID);
    if (account) return read(*account);
    USPaperAccount none(userID, nullptr, 0);
    return read(none);
  }

 private:
  struct Scripted {
    uint16_t command = 0;
    std::vector<uint8_t> body;
  };
  struct Push {
    uint16_t command;
    nlohmann::json body;
  };

  void onRequest(FrameConnection& connection, const Frame& frame);
  // Under the lock: the reply body and the pushes that follow it.
  nlohmann::json serve(uint16_t command, const nlohmann::json& request, USPaperAccount& account,
                       std::vector<Push>& pushes);
  // What a user without a US account is answered.
  nlohmann::json serveWithoutAccount(uint16_t command, const nlohmann::json& request) const;
  std::vector<Push> pushesFor(const USPaperAccount& account, const USPaperAccount::Changes& changes) const;
  void send(uint64_t userID, const std::vector<Push>& pushes);
  // The user's account, opened on first use; nullptr for a user the book
  // gives no US account. Under the lock.
  USPaperAccount* accountFor(uint64_t userID);
  void save(uint64_t userID);
  uint32_t priceOf(const std::string& symbol) const;
  double now() const;
  nlohmann::json page(const std::vector<nlohmann::json>& records, int64_t page) const;

  DevBrokerServer& server_;
  TradeSessionService& session_;
  SyntheticMarket& market_;
  std::map<std::string, uint64_t> symbols_;

  mutable std::mutex mutex_;
  std::map<uint64_t, USPaperAccount> accounts_;
  std::deque<Scripted> scripted_;
  std::vector<USTradeRequest> requests_;
  std::vector<OrderRequestRecord> orderLog_;
  BrokerStateStore* store_ = nullptr;
  TradingHours hours_;
  size_t pageSize_ = kDefaultPageSize;
  int64_t liquidity_ = 0;
  bool partialFills_ = false;
  std::function<double()> clock_;

  PeriodicWorker worker_;
};

}  // namespace devbroker
