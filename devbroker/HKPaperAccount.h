#pragma once

// One user's Hong Kong paper account: cash, holdings, today's orders,
// conditional orders and executions. Orders fill against prices the caller
// supplies (the synthetic market): a buy at or above the market price, a
// sell at or below it, an auction order at any price; each match fills at
// most `maxFillPerMatch` shares, so a large order fills in parts.
//
// It trades in the hours it is given (TradingHours): outside the sessions an
// order waits for the opening (status 5), an auction order for the opening
// auction of its day, and an order its day closed on unfilled expires. A
// conditional order fires when the price reaches its trigger from the side
// the price stood on when it was placed, and only while the market trades.
//
// IPO money comes from the IPO service: amounts frozen for subscriptions,
// amounts paid for them, and allotted shares delivered on the listing day.
//
// Money is in thousandths of a dollar, times are Unix seconds. Not
// thread-safe: its owner serialises every call.

#include "devbroker/BrokerCodes.h"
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

struct HKPaperOrder {
  uint64_t orderID = 0;
  bool sell = false;
  uint8_t orderType = 0;
  std::string code;
  std::string name;
  uint32_t price = 0;
  uint64_t quantity = 0;
  uint64_t filled = 0;
  bool enabled = true;
  // 0 working, 1 (partly) filled, 2 cancelled, 3 deleted, 4 failed, 5 waiting for the opening
  uint8_t status = 0;
  uint64_t created = 0;
  uint16_t errorCode = 0;
  int32_t day = TradingHours::kAnyDay;  // the trading day it is good for

  uint64_t remaining() const { return quantity > filled ? quantity - filled : 0; }
  bool working() const { return (status == 0 || status == 1 || status == 5) && remaining() > 0; }
  bool auction() const { return orderType == 1 || orderType == 3; }
};

struct HKPaperTrigger {
  uint64_t orderID = 0;
  bool sell = false;
  uint8_t triggerType = 0;
  uint32_t triggerPrice = 0;
  uint64_t expiry = 0;
  uint8_t state = 0;  // 0 waiting, 1 fired, 2 failed, 3 expired, 4 deleted
  uint64_t createdOrderID = 0;
  uint64_t triggerTime = 0;
  std::string code;
  std::string name;
  uint32_t price = 0;
  uint64_t quantity = 0;
  uint64_t created = 0;
  // The market price when it was placed (or last changed): the trigger is
  // reached from this side.
  uint32_t placedAt = 0;
};

struct HKPaperTrade {
  uint64_t orderID = 0;
  uint64_t tradeID = 0;
  bool sell = false;
  std::string code;
  std::string name;
  uint32_t price = 0;
  uint64_t quantity = 0;
  uint64_t time = 0;
  uint32_t brokerID = 0;
  std::string brokerName;
};

struct HKPaperPosition {
  std::string code;
  std::string name;
  uint64_t quantity = 0;
  uint64_t tradeable = 0;  // held less what working sells reserve
  int64_t totalCost = 0;
  int64_t totalSales = 0;
  uint64_t buyQuantity = 0;
  int64_t buyValue = 0;
  uint64_t sellQuantity = 0;
  int64_t sellValue = 0;
  int64_t lastDayValue = 0;
  uint32_t price = 0;
  double marginRatio = 0.5;
};

// What one action changed, for the pushes.
struct HKPaperChanges {
  std::vector<HKPaperOrder> orders;
  std::vector<HKPaperTrade> trades;
  std::vector<HKPaperTrigger> triggers;
  std::vector<HKPaperPosition> positions;
  bool account = false;

  bool empty() const { return orders.empty() && trades.empty() && triggers.empty() && !account; }
  void merge(HKPaperChanges other);
};

class HKPaperAccount {
 public:
  // Error codes of the broker's error-text table.
  static constexpr uint16_t kSystemError = BrokerCode::kSystemError;
  static constexpr uint16_t kInsufficientFunds = BrokerCode::kInsufficientFunds;
  static constexpr uint16_t kNoSuchOrder = BrokerCode::kNoSuchOrder;

  // The market price of a code in thousandths; nullopt for an unknown code.
  using PriceSource = std::function<std::optional<uint32_t>(const std::string& code)>;

  explicit HKPaperAccount(int64_t cash = 1'000'000'000);

  int64_t cashBase() const { return cashBase_; }
  int64_t todayBuy() const { return todayBuy_; }
  int64_t todaySell() const { return todaySell_; }
  int64_t cash() const { return cashBase_ + todaySell_ - todayBuy_ - ipoPaid(); }
  // Cash that working buys and IPO subscriptions hold back.
  int64_t frozen() const;
  // Cash free for a new buy.
  int64_t available() const { return cash() - frozen(); }
  // Every order, condition and execution kept (history included).
  const std::vector<HKPaperOrder>& orders() const { return orders_; }
  const std::vector<HKPaperTrigger>& triggers() const { return triggers_; }
  const std::vector<HKPaperTrade>& trades() const { return trades_; }
  // Today's lists: the orders made on the account's day (the Hong Kong day
  // its figures belong to, which matching moves on) or still working, and
  // the executions of that day. Before its first day, everything.
  std::vector<HKPaperOrder> todayOrders() const;
  std::vector<HKPaperTrade> todayTrades() const;
  // Holdings with shares, by code.
  std::vector<HKPaperPosition> positions() const;
  const HKPaperPosition* position(const std::string& code) const;

  void setMaxFillPerMatch(uint64_t shares) { maxFillPerMatch_ = shares; }
  // The board lot of a code. Given one, each match fills at most a quarter
  // of an order, in whole lots and one lot at least, so that an order of a
  // few lots fills in parts; without (the default) it fills all it can.
  using LotSource = std::function<uint64_t(const std::string& code)>;
  void setPartialFills(LotSource lots) { partialLots_ = std::move(lots); }
  void setHours(TradingHours hours) { hours_ = hours; }
  const TradingHours& hours() const { return hours_; }

  struct Outcome {
    uint16_t error = 0;  // 0 accepted
    std::optional<HKPaperOrder> order;
    std::optional<HKPaperTrigger> trigger;
    HKPaperChanges changes;
  };

  // Places an order and matches it at once when the market trades.
  Outcome place(bool sell, uint8_t orderType, const std::string& code, uint64_t quantity, uint32_t price,
                uint64_t now, const PriceSource& prices);
  Outcome placeTrigger(bool sell, uint8_t triggerType, uint32_t triggerPrice, uint64_t expiry, const std::string& code,
                       uint64_t quantity, uint32_t price, uint64_t now, const PriceSource& prices);
  Outcome modify(uint64_t orderID, uint64_t quantity, uint32_t price, uint64_t now, const PriceSource& prices);
  Outcome modifyTrigger(uint64_t orderID, uint8_t triggerType, uint32_t triggerPrice, uint64_t expiry,
                        uint64_t quantity, uint32_t price, uint64_t now, const PriceSource& prices);
  // 0 cancel, 1 disable, 2 enable, 3 delete; orderID 0 with `all` acts on
  // every order it applies to.
  Outcome setting(uint64_t orderID, uint8_t action, bool all, uint64_t now, const PriceSource& prices);
  Outcome triggerSetting(uint64_t orderID, uint8_t action, bool all);
  // Starts a new day when the calendar moved on, fills what the current
  // prices allow, fires due conditional orders and expires stale ones.
  HKPaperChanges match(uint64_t now, const PriceSource& prices);
  // Only the new day, if the calendar moved on (an account read back at start).
  HKPaperChanges beginDay(uint64_t now);

  // IPO money of one subscription: what it holds frozen and what it has
  // paid. Returns whether anything changed.
  bool setIpoMoney(const std::string& tradeID, int64_t frozen, int64_t paid);
  // Allotted IPO shares into the holdings, once per subscription; they count
  // at `lastDayPrice` at the day's open (today's profit starts from there).
  bool deliverIpoShares(const std::string& tradeID, const std::string& code, const std::string& name, uint64_t quantity,
                        int64_t cost, uint32_t price, uint32_t lastDayPrice, HKPaperChanges& changes);
  int64_t ipoPaid() const;
  int64_t ipoFrozen() const;

  // The account as JSON and back (the broker's state file); nullopt for a
  // record it cannot read whole.
  nlohmann::json toJson() const;
  static std::optional<HKPaperAccount> fromJson(const nlohmann::json& record);

 private:
  struct IpoMoney {
    int64_t frozen = 0;
    int64_t paid = 0;
  };

  HKPaperOrder* findOrder(uint64_t orderID);
  HKPaperTrigger* findTrigger(uint64_t orderID);
  HKPaperPosition& holding(const std::string& code);
  void release(HKPaperOrder& order);
  void fill(HKPaperOrder& order, uint64_t quantity, uint32_t price, uint64_t now, HKPaperChanges& changes);
  HKPaperChanges matchOrder(HKPaperOrder& order, uint64_t now, const PriceSource& prices);
  // The most one match fills of the order.
  uint64_t fillLimit(const HKPaperOrder& order) const;
  void startDay(uint64_t now, HKPaperChanges& changes);
  bool lockedAuction(const HKPaperOrder& order, uint64_t now) const;

  int64_t cashBase_;
  int64_t todayBuy_ = 0;
  int64_t todaySell_ = 0;
  uint64_t maxFillPerMatch_ = UINT64_MAX;
  LotSource partialLots_;
  uint64_t nextOrderID_ = 700000001;
  uint64_t nextTradeID_ = 900000001;
  int32_t day_ = TradingHours::kAnyDay;  // the Hong Kong day today's figures belong to
  TradingHours hours_;
  std::vector<HKPaperOrder> orders_;
  std::vector<HKPaperTrigger> triggers_;
  std::vector<HKPaperTrade> trades_;
  std::map<std::string, HKPaperPosition> positions_;
  std::map<std::string, IpoMoney> ipo_;
  std::set<std::string> delivered_;
};

}  // namespace devbroker
