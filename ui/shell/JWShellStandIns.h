#pragma once

// Stand-ins of the screens the root container and the side menu open that
// later steps build: each holds its place under the real class name, shows
// its title and a line saying what will be here, and keeps what the root
// hands it (an order, a sub-account), so the way there works end to end.

#include <functional>
#include <memory>

#include "ui/kit/JQSubAccountBased.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/shell/JWStandInController.h"

// An order ticket (Hong Kong or US) or a screen of one trading account.
class JWTicketStandIn : public JWStandInController, public JWOrderTicket, public JQSubAccountBased {
 public:
  using JWStandInController::JWStandInController;
  std::shared_ptr<JQOrder> order() const override { return order_; }
  void setOrder(std::shared_ptr<JQOrder> order) override { order_ = std::move(order); }
  std::shared_ptr<JQSubAccount> subAccount() const override { return subAccount_; }
  void setSubAccount(std::shared_ptr<JQSubAccount> account) override { subAccount_ = std::move(account); }
 private:
  std::shared_ptr<JQOrder> order_;
  std::shared_ptr<JQSubAccount> subAccount_;
};

// Registers the stand-ins under names nobody registered yet.
void registerShellStandIns();
