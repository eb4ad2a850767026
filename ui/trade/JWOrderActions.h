#pragma once

// What the order screens reach outside themselves: the trade service's Hong
// Kong and US managers (a test installs its own), the root controller that
// opens the ticket on an order, the confirmation setting and the user's
// trade-password gate. Main thread only.

#include <functional>
#include <memory>

class JQOrder;
class JQSubAccount;
class JQTradeManager;

namespace orderactions {

// The manager of one market: `us` false for Hong Kong.
using ManagerProvider = std::function<std::shared_ptr<JQTradeManager>(bool us)>;

std::shared_ptr<JQTradeManager> tradeManager(bool us);
// The manager that serves an account: the trade service's own answer, or the
// installed provider's for the account's market.
std::shared_ptr<JQTradeManager> managerForSubAccount(const std::shared_ptr<JQSubAccount>& account);
// An empty provider restores the trade service's managers.
void setManagerProvider(ManagerProvider provider);

// The current user's Hong Kong or US account; none without a user.
std::shared_ptr<JQSubAccount> userAccount(bool us);

// Hands an order to the ticket: the window's root when it presents tickets,
// else the order request notification the root answers.
void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order);

// The user wants order operations confirmed.
bool firmOrder();

// Runs `action` behind the user's trade-password gate for `account`;
// without a user nothing runs.
void checkOrderPassword(const std::shared_ptr<JQSubAccount>& account, std::function<void()> action);

}  // namespace orderactions
