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
  // Where the screen was opened from (the conditional orders: 1 from the more menu).
  int from() const { return from_; }
  void setFrom(int from) { from_ = from; }

 private:
  int from_ = 0;
  std::shared_ptr<JQOrder> order_;
  std::shared_ptr<JQSubAccount> subAccount_;
};

// The account summary below the side menu's user header. The real panel
// slides itself away with its own hide button; this one says so through
// the closing callback the menu gives it.
class JWMiniAccountController : public JWStandInController {
 public:
  static constexpr double kHeight = 135;
  JWMiniAccountController();

  uikit::Rect hideFrame() const { return hideFrame_; }
  void setHideFrame(const uikit::Rect& frame) { hideFrame_ = frame; }
  void setClosingHandler(std::function<void()> handler) { closing_ = std::move(handler); }
  // The hide button: slides to the hide frame, leaves and tells the menu.
  void handleHideButton();

  void viewDidLoad() override;

 private:
  uikit::Rect hideFrame_;
  std::function<void()> closing_;
};

// The free-quote web page, presented by the root; says when it was closed.
class JWADNavController : public JWBaseNavController {
 public:
  static std::shared_ptr<JWADNavController> initWithPageID(int pageID, std::function<void()> closed);
  int pageID() const { return pageID_; }
  // The page's close button.
  void close();

 private:
  using JWBaseNavController::JWBaseNavController;
  int pageID_ = 0;
  std::function<void()> closed_;
};

// Registers the stand-ins under names nobody registered yet.
void registerShellStandIns();
