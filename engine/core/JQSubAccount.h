#pragma once

// A trading account of one market: its cash figures, today's orders,
// conditional orders, executions and positions. The Hong Kong account
// (JQHSubAccount) values itself from its live positions; the US account shows
// what the server sends. Money is five-zero fixed point.
//
// Threads: observed by the screens; every figure and list changes on the main
// queue. The setters replace a list whole; a push merge may edit the orders
// or executions in place instead (editOrders, editTrades), which observers
// see as the same one change.

#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"

#include <concepts>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

class JQCalendar;
class JQOrder;
class JQHOrder;
class JQTrade;
class JQPosition;
class JQUserData;

// Posted by the trade managers once an account's figures and positions are
// applied; object: the sub-account. Beside the account, so the screens that
// only read accounts need not reach the trade managers.
inline constexpr const char* kJQNotifyAccountInfoResponsed = "kJQNotifyAccountInfoResponsed";

// The market an account trades in (a u32 in the model).
enum JQAccountMarketType : uint32_t {
  JQAccountMarketTypeHK = 0,
  JQAccountMarketTypeUS = 1,
};

// An account's state as the trade server sends it; a value not named here
// is a normal account.
enum JQAccountState : int {
  JQAccountStateNoAccount = 0,
  JQAccountStateRequested = 1,
  JQAccountStateOpening = 2,
  JQAccountStateNormal = 3,
  JQAccountStateNoTrading = 4,
  JQAccountStateNoLogin = 5,
  JQAccountStateTradingNotOpen = 6,
};

class JQSubAccount : public platform::Observable, public std::enable_shared_from_this<JQSubAccount> {
 public:
  // The observed keys.
  static constexpr const char* kProfitKey = "profit";
  static constexpr const char* kTradesKey = "trades";
  static constexpr const char* kOrdersKey = "orders";
  static constexpr const char* kTriggersKey = "triggers";
  static constexpr const char* kPositionsKey = "positions";
  static constexpr const char* kAccountStateKey = "accountState";
  static constexpr const char* kAccountStateStringKey = "accountStateString";
  static constexpr const char* kCurrencyKey = "currency";
  static constexpr const char* kCashKey = "cash";
  static constexpr const char* kPuchasingPowerKey = "puchasingPower";
  static constexpr const char* kFreezeCashKey = "freezeCash";
  static constexpr const char* kRecoverCashKey = "recoverCash";
  static constexpr const char* kPositionValueKey = "positionValue";
  static constexpr const char* kBalanceKey = "balance";
  static constexpr const char* kOpenCashKey = "openCash";
  static constexpr const char* kOpenMarketValKey = "openMarketVal";
  static constexpr const char* kTurnoverKey = "turnover";
  static constexpr const char* kTradesCountKey = "tradesCount";

  // Newest first. A deque: a pushed order or execution goes in near the
  // front, which a vector pays for with a move of the whole list.
  using Orders = std::deque<std::shared_ptr<JQOrder>>;
  using Triggers = std::vector<std::shared_ptr<JQHOrder>>;
  using Trades = std::deque<std::shared_ptr<JQTrade>>;
  using Positions = std::vector<std::shared_ptr<JQPosition>>;

  JQSubAccount();
  // Positions of a real account give up their stocks' position marks.
  ~JQSubAccount() override;

  // 0 Hong Kong, 1 US.
  JQAccountMarketType accountMarketType() const { return accountMarketType_; }
  void setAccountMarketType(JQAccountMarketType v) { setValue(accountMarketType_, v, "accountMarketType"); }
  // The market's calendar: New York for the US account, else Hong Kong.
  const JQCalendar& calendar() const;
  bool simulation() const { return simulation_; }
  void setSimulation(bool v) { setValue(simulation_, v, "simulation"); }
  // JQAccountType: 1 margin; every other value is a cash account.
  uint8_t accountType() const { return accountType_; }
  void setAccountType(uint8_t v) { setValue(accountType_, v, "accountType"); }
  // For the Hong Kong and US accounts of the user that holds the account
  // while it is the logged-in user, or of `user` (a caller that has the user
  // at hand); nullopt otherwise.
  std::optional<std::string> accountTypeString() const;
  std::optional<std::string> accountTypeString(const JQUserData* user) const;
  std::optional<std::string> accountMarketString() const;
  std::optional<std::string> accountMarketString(const JQUserData* user) const;
  // The user that holds this account: set by the user when it makes its
  // accounts, cleared when it goes. Main queue.
  void setOwner(const JQUserData* owner) { owner_.store(owner); }
  // A missing currency reads as one blank.
  const std::string& currency() const { return currency_; }
  void setCurrency(std::string v);
  // JQAccountState; the display text follows it.
  int accountState() const { return accountState_; }
  void setAccountState(int state);
  const std::string& accountStateString() const { return accountStateString_; }
  bool cleared() const { return cleared_; }
  void setCleared(bool v) { setValue(cleared_, v, "cleared"); }

  int64_t cash() const { return cash_; }
  void setCash(int64_t v) { setValue(cash_, v, kCashKey); }
  int64_t puchasingPower() const { return puchasingPower_; }
  void setPuchasingPower(int64_t v) { setValue(puchasingPower_, v, kPuchasingPowerKey); }
  int64_t freezeCash() const { return freezeCash_; }
  void setFreezeCash(int64_t v) { setValue(freezeCash_, v, kFreezeCashKey); }
  int64_t loanOrMta() const { return loanOrMta_; }
  void setLoanOrMta(int64_t v) { setValue(loanOrMta_, v, "loanOrMta"); }
  int64_t recoverCash() const { return recoverCash_; }
  void setRecoverCash(int64_t v) { setValue(recoverCash_, v, kRecoverCashKey); }
  int64_t withdrawCash() const { return withdrawCash_; }
  void setWithdrawCash(int64_t v) { setValue(withdrawCash_, v, "withdrawCash"); }
  int64_t positionMarginValue() const { return positionMarginValue_; }
  void setPositionMarginValue(int64_t v) { setValue(positionMarginValue_, v, "positionMarginValue"); }
  int64_t positionValue() const { return positionValue_; }
  void setPositionValue(int64_t v) { setValue(positionValue_, v, kPositionValueKey); }
  int64_t balance() const { return balance_; }
  void setBalance(int64_t v) { setValue(balance_, v, kBalanceKey); }
  int64_t openCash() const { return openCash_; }
  void setOpenCash(int64_t v) { setValue(openCash_, v, kOpenCashKey); }
  int64_t openMarketVal() const { return openMarketVal_; }
  void setOpenMarketVal(int64_t v) { setValue(openMarketVal_, v, kOpenMarketValKey); }
  int64_t turnover() const { return turnover_; }
  void setTurnover(int64_t v) { setValue(turnover_, v, kTurnoverKey); }
  int64_t profit() const { return profit_; }
  void setProfit(int64_t v) { setValue(profit_, v, kProfitKey); }
  uint32_t tradesCount() const { return tradesCount_; }
  void setTradesCount(uint32_t v) { setValue(tradesCount_, v, kTradesCountKey); }
  double profitRate() const { return profitRate_; }
  void setProfitRate(double v) { setValue(profitRate_, v, "profitRate"); }
  // Unix seconds of the figures.
  const std::optional<double>& date() const { return date_; }
  void setDate(std::optional<double> v) { setValue(date_, v, "date"); }

  // Today's executions, orders (JQHOrder or JQUOrder), conditional orders
  // and holdings (JQHPosition for Hong Kong); each replaced whole.
  const Trades& trades() const { return trades_; }
  void setTrades(Trades v) {
    ++tradesGeneration_;
    setValue(trades_, std::move(v), kTradesKey);
  }
  template <std::ranges::input_range R>
    requires(!std::same_as<std::remove_cvref_t<R>, Trades>)
  void setTrades(const R& v) {
    setTrades(Trades(std::ranges::begin(v), std::ranges::end(v)));
  }
  const Orders& orders() const { return orders_; }
  void setOrders(Orders v) {
    ++ordersGeneration_;
    setValue(orders_, std::move(v), kOrdersKey);
  }
  template <std::ranges::input_range R>
    requires(!std::same_as<std::remove_cvref_t<R>, Orders>)
  void setOrders(const R& v) {
    setOrders(Orders(std::ranges::begin(v), std::ranges::end(v)));
  }
  // `edit` changes the list in place and returns whether it changed it; a
  // change notifies the key as the setter would. A merge that edits a long
  // list this way costs what it changes, not a copy of the list.
  void editTrades(const std::function<bool(Trades&)>& edit) { editList(trades_, edit, kTradesKey); }
  void editOrders(const std::function<bool(Orders&)>& edit) { editList(orders_, edit, kOrdersKey); }
  // Counts the setters' replacements (edits do not count), so a merge can
  // tell whether a list is still the one it left.
  uint64_t tradesGeneration() const { return tradesGeneration_; }
  uint64_t ordersGeneration() const { return ordersGeneration_; }
  const Triggers& triggers() const { return triggers_; }
  void setTriggers(Triggers v) { setValue(triggers_, std::move(v), kTriggersKey); }
  const Positions& positions() const { return positions_; }
  void setPositions(Positions v) { setValue(positions_, std::move(v), kPositionsKey); }

  // Nothing here; the Hong Kong account values itself.
  virtual void recaculateValue() {}
  // The largest quantities the order could buy with the purchasing power
  // and sell from the tradeable holding, in whole trading units.
  uint64_t maxBuyForOrder(const JQOrder& order) const;
  uint64_t maxSellForOrder(const JQOrder& order) const;

  std::string description() const { return accountMarketString().value_or(""); }

  // The figures and lists, for the values of change records.
  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 private:
  const JQUserData* loggedInOwner() const;
  template <class List>
  void editList(List& list, const std::function<bool(List&)>& edit, std::string_view key) {
    if (edit(list)) didChangeValueForKey(key);
  }

  JQAccountMarketType accountMarketType_ = JQAccountMarketTypeHK;
  bool simulation_ = false;
  uint8_t accountType_ = 0;
  std::string currency_ = " ";
  int accountState_ = 0;
  std::string accountStateString_;
  bool cleared_ = false;
  int64_t cash_ = 0;
  int64_t puchasingPower_ = 0;
  int64_t freezeCash_ = 0;
  int64_t loanOrMta_ = 0;
  int64_t recoverCash_ = 0;
  int64_t withdrawCash_ = 0;
  int64_t positionMarginValue_ = 0;
  int64_t positionValue_ = 0;
  int64_t balance_ = 0;
  int64_t openCash_ = 0;
  int64_t openMarketVal_ = 0;
  int64_t turnover_ = 0;
  int64_t profit_ = 0;
  uint32_t tradesCount_ = 0;
  double profitRate_ = 0;
  std::optional<double> date_;
  Trades trades_;
  Orders orders_;
  uint64_t tradesGeneration_ = 0;
  uint64_t ordersGeneration_ = 0;
  Triggers triggers_;
  Positions positions_;
  std::atomic<const JQUserData*> owner_{nullptr};
};

// A Hong Kong account (real or simulated).
class JQHSubAccount : public JQSubAccount {
 public:
  JQHSubAccount();
  ~JQHSubAccount() override;

  double cashFactor() const { return cashFactor_; }
  void setCashFactor(double v) { setValue(cashFactor_, v, "cashFactor"); }
  double positionFactor() const { return positionFactor_; }
  void setPositionFactor(double v) { setValue(positionFactor_, v, "positionFactor"); }
  int64_t todayBuy() const { return todayBuy_; }
  void setTodayBuy(int64_t v) { setValue(todayBuy_, v, "todayBuy"); }
  int64_t todaySell() const { return todaySell_; }
  void setTodaySell(int64_t v) { setValue(todaySell_, v, "todaySell"); }
  int64_t todayWithdraw() const { return todayWithdraw_; }
  void setTodayWithdraw(int64_t v) { setValue(todayWithdraw_, v, "todayWithdraw"); }
  int64_t mta() const { return mta_; }
  void setMta(int64_t v) { setValue(mta_, v, "mta"); }

  // Profit, values, purchasing power and the amount to recover from the
  // positions and cash figures. Main queue.
  void recaculateValue() override;
  // A revalued position of this account revalues the account, on the main
  // queue (moved there when posted elsewhere).
  void onProfitChange(const platform::Notification& notification);

  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 private:
  void profitChangedForSymbol(const std::string& symbol);

  double cashFactor_ = 0;
  double positionFactor_ = 0;
  int64_t todayBuy_ = 0;
  int64_t todaySell_ = 0;
  int64_t todayWithdraw_ = 0;
  int64_t mta_ = 0;
  platform::ObserverToken profitToken_;
};
