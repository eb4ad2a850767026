#pragma once

// One account of one market, as far as the engine core uses it; the trade
// engine fills in its figures and lists. Observed by the screens; changed on
// the main queue.

#include "platform/Observable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JQOrder;

class JQSubAccount : public platform::Observable {
 public:
  using Orders = std::vector<std::shared_ptr<JQOrder>>;

  JQSubAccount();
  ~JQSubAccount() override;

  // 0 Hong Kong, 1 US.
  uint32_t accountMarketType() const { return accountMarketType_; }
  void setAccountMarketType(uint32_t v) { setValue(accountMarketType_, v, "accountMarketType"); }
  bool simulation() const { return simulation_; }
  void setSimulation(bool v) { setValue(simulation_, v, "simulation"); }
  const std::string& currency() const { return currency_; }
  void setCurrency(std::string v) { setValue(currency_, std::move(v), "currency"); }
  // JQAccountState; the display text follows it.
  int accountState() const { return accountState_; }
  void setAccountState(int state);
  const std::string& accountStateString() const { return accountStateString_; }
  // Today's orders, replaced whole.
  const Orders& orders() const { return orders_; }
  void setOrders(Orders v) { setValue(orders_, std::move(v), "orders"); }

 private:
  uint32_t accountMarketType_ = 0;
  bool simulation_ = false;
  std::string currency_;
  int accountState_ = 0;
  std::string accountStateString_;
  Orders orders_;
};

// A Hong Kong account.
class JQHSubAccount : public JQSubAccount {};
