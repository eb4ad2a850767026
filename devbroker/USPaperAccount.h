#pragma once

// One user's US paper account: cash, positions, orders and executions, filled
// against market prices given by the caller. Orders are market (type 1) or
// limit (type 2) buys and sells of held shares; a working order fills when
// the market reaches its price, at most `liquidity` shares per matching pass
// (0: no limit), so large orders fill in parts. In the hours it is given
// (TradingHours) an order placed outside the session waits for the opening,
// and one its day closed on unfilled expires.
//
// Money is five-zero fixed point (a price in thousandths times 100); market
// prices come in thousandths. Every amount is checked against overflow.
//
// Not thread-safe: its owner serialises every call.

#include "devbroker/TradingHours.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devbroker {

class USPaperAccount {
 public:
  // The market price of a symbol in thousandths; 0 for an unknown symbol.
  using PriceSource = std::function<uint32_t(const std::string& symbol)>;

  static constexpr int64_t kDefaultCash = 100000LL * 100000;  // 100,000.00
  static constexpr int64_t kMaxQuantity = 10'000'000;
  static constexpr int64_t kMaxPrice = 100'000'000'000LL;  // 1,000,000.00

  // Result codes of refused actions ("Result" of the replies).
  static constexpr int kRefused = -1;            // with a text
  static constexpr int kInsufficientFunds = 5;   // code only: the client's error table names it
  static constexpr int kNoSuchOrder = 44;

  struct Order {
    std::string orderID;
    std::string symbol;
    int side = 1;    // 1 buy, 2 sell
    int type = 2;    // 1 market, 2 limit
    int status = 2;  // 1 submitting, 2 working, 3 cancelled, 4 failed
    int64_t price = 0;  // limit price; 0 for a market order
    int64_t quantity = 0;
    int64_t filled = 0;
    int64_t reservedPrice = 0;  // the price cash is held at for an open buy
    std::string lastError;
    double createTime = 0;
    double updateTime = 0;
    int32_t day = TradingHours::kAnyDay;  // the trading day it is good for
  };

  struct Fill {
    std::string fillID;
    std::string orderID;
    std::string symbol;
    int side = 1;
    int64_t quantity = 0;
    int64_t price = 0;
    double time = 0;
  };

  struct Position {
    std::string symbol;
    int64_t quantity = 0;
    int64_t cost = 0;  // total cost of the shares held
    int64_t realized = 0;
    int64_t todayBuyQuantity = 0, todayBuyValue = 0;
    int64_t todaySellQuantity = 0, todaySellValue = 0;
  };

  // What one action changed, for the pushes.
  struct Changes {
    std::vector<std::string> orders;
    std::vector<std::string> fills;
    std::set<std::string> symbols;
    bool cash = false;
    void merge(const Changes& other);
    bool empty() const { return orders.empty() && fills.empty() && symbols.empty() && !cash; }
  };

  struct Outcome {
    int result = 0;
    std::optional<std::string> error;
    std::string orderID;
    Changes changes;
  };

  USPaperAccount(uint64_t userID, PriceSource prices, int64_t cash = kDefaultCash);

  uint64_t userID() const { return userID_; }
  void setLiquidity(int64_t sharesPerPass) { liquidity_ = sharesPerPass; }
  // Each pass fills at most a quarter of an order (one share at least), so
  // that an order fills in parts.
  void setPartialFills(bool on) { partialFills_ = on; }
  void setHours(TradingHours hours) { hours_ = hours; }
  const TradingHours& hours() const { return hours_; }

  Outcome place(int type, int side, const std::string& symbol, int64_t quantity, int64_t price, double now);
  Outcome modify(const std::string& orderID, int type, int side, const std::string& symbol, int64_t quantity,
                 int64_t price, double now);
  Outcome cancel(const std::string& orderID, double now);
  Outcome cancelAll(double now);
  // One matching pass over the working orders: a new day when the calendar
  // moved on, expiries, then fills.
  Changes match(double now);

  int64_t cash() const { return cash_; }
  int64_t held() const;
  const Order* order(const std::string& orderID) const;
  const std::vector<Order>& orders() const { return orders_; }
  const std::vector<Fill>& fills() const { return fills_; }
  const Position* position(const std::string& symbol) const;

  // The JSON records of the protocol.
  nlohmann::json orderRecord(const Order& order) const;
  nlohmann::json fillRecord(const Fill& fill) const;
  nlohmann::json positionRecord(const Position& position) const;
  nlohmann::json cashRecord() const;
  nlohmann::json statisticsRecord(double now) const;

  // Today's lists: orders made on the account's day (the New York day its
  // figures belong to, which matching moves on) or still working, newest
  // first, executions of that day oldest first; positions held (quantity
  // above 0) by symbol. Before its first day, everything.
  std::vector<nlohmann::json> orderRecords() const;
  std::vector<nlohmann::json> fillRecords() const;
  // Only the new day, if the calendar moved on (an account read back at start).
  Changes beginDay(double now);
  std::vector<nlohmann::json> positionRecords() const;
  nlohmann::json orderRecordOf(const std::string& orderID) const;
  nlohmann::json fillRecordOf(const std::string& fillID) const;
  nlohmann::json positionRecordOf(const std::string& symbol) const;

  // Orders (or executions) created within [begin, end] Unix seconds, oldest first.
  std::vector<nlohmann::json> orderHistory(int64_t begin, int64_t end) const;
  std::vector<nlohmann::json> fillHistory(int64_t begin, int64_t end) const;
  // Unix seconds of the New York days of `year` with an order or execution.
  std::vector<int64_t> historyDays(int year) const;

  // The account as JSON and back (the broker's state file); nullopt for a
  // record it cannot read whole.
  nlohmann::json toJson() const;
  static std::optional<USPaperAccount> fromJson(const nlohmann::json& record, uint64_t userID, PriceSource prices);

 private:
  Order* findOrder(const std::string& orderID);
  int64_t marketPrice(const std::string& symbol) const;
  int64_t stockValue() const;
  int64_t openSellQuantity(const std::string& symbol, const std::string& except) const;
  // Cash held for the unfilled part of an open buy; nullopt on overflow.
  static std::optional<int64_t> reserveOf(const Order& order);
  bool fillOrder(Order& order, double now, Changes& changes);
  void startDay(double now, Changes& changes);
  Outcome refuse(int result, std::optional<std::string> error) const;

  uint64_t userID_;
  PriceSource prices_;
  int64_t cash_;
  int64_t openCash_;
  int64_t liquidity_ = 0;
  bool partialFills_ = false;
  uint64_t nextOrder_ = 1;
  uint64_t nextFill_ = 1;
  int64_t turnover_ = 0;
  int32_t day_ = TradingHours::kAnyDay;  // the New York day today's figures belong to
  TradingHours hours_{10, true};
  std::vector<Order> orders_;
  std::vector<Fill> fills_;
  std::map<std::string, Position> positions_;
};

}  // namespace devbroker
