#pragma once

// What the order screens reach outside themselves: the trade managers and
// the trade-password gate (the trade service's and the program's prompt,
// unless the screen is handed others), the root controller that opens the
// ticket on an order and the confirmation setting. Main thread only.

#include <functional>
#include <memory>

class JQOrder;
class JQSubAccount;
class JQTradeManager;
class JQTradePasswordGate;

namespace orderactions {

// Where an order screen finds the trade managers and the gate its actions
// pass. Made empty (the default) it asks the trade service and the
// program's prompt; made from a function of the market, that function
// serves both questions about managers. A screen hands its own on to the
// rows and lists it makes.
class Managers {
 public:
  // The manager of one market: `us` false for Hong Kong.
  using ByMarket = std::function<std::shared_ptr<JQTradeManager>(bool us)>;

  Managers() = default;
  explicit Managers(ByMarket byMarket, std::shared_ptr<JQTradePasswordGate> gate = {})
      : byMarket_(std::move(byMarket)), gate_(std::move(gate)) {}

  std::shared_ptr<JQTradeManager> tradeManager(bool us) const;
  // The manager that serves an account: the trade service's own answer, or
  // the function's for the account's market.
  std::shared_ptr<JQTradeManager> managerForSubAccount(const std::shared_ptr<JQSubAccount>& account) const;

  // The trade-password gate.
  JQTradePasswordGate& passwordGate() const;
  // Runs `action` behind the gate for `account`; without a user nothing runs.
  void checkOrderPassword(const std::shared_ptr<JQSubAccount>& account, std::function<void()> action) const;

 private:
  ByMarket byMarket_;
  std::shared_ptr<JQTradePasswordGate> gate_;
};

// The current user's Hong Kong or US account; none without a user.
std::shared_ptr<JQSubAccount> userAccount(bool us);

// Hands an order to the ticket: the window's root when it presents tickets,
// else the order request notification the root answers.
void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order);

// The user wants order operations confirmed.
bool firmOrder();

}  // namespace orderactions
