#pragma once

// The orders screen of one market: three tabs under the bar (today's
// orders, those with fills, the records by date) over two embedded lists.
// Whenever today's orders change the tab is chosen again: today with
// orders, else the records. JWHistoryController serves the Hong Kong
// account, JWUHistoryController the US one. Main thread only.

#include <memory>

#include "platform/ObserverToken.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Image.h"

class JWOrderController;
class JWRecordsController;
namespace uikit {
class NavigationController;
}

class JWHistoryController : public JWSubAccountViewController {
 public:
  static constexpr const char* kIdentifier = "JWHistoryController";
  static constexpr const char* kNavIdentifier = "JWHistoryController_nav";
  static constexpr double kTabRowHeight = 36;

  JWHistoryController();
  explicit JWHistoryController(FromStoryboard);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The tab buttons' action.
  void handleTopButtons(uikit::Button* button);
  void demineShowOrdersOrTrade();
  // The managers both lists use; by default the trade service's.
  void setManagers(orderactions::Managers managers);

  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  uikit::View* topView() const { return topView_.get(); }
  uikit::Button* todayOrdersButton() const { return todayOrdersButton_.get(); }
  uikit::Button* successButton() const { return successButton_.get(); }
  uikit::Button* tradesButton() const { return tradesButton_.get(); }
  JWOrderController* todayOrderController() const { return todayOrderController_.get(); }
  JWRecordsController* recordsController() const { return recordsController_.get(); }

 protected:
  JWHistoryController(bool us, bool fromStoryboard);

 private:
  std::shared_ptr<uikit::NavigationController> ownNavController();

  bool us_;
  std::shared_ptr<uikit::Button> tradeButton_;
  std::shared_ptr<uikit::View> topView_;
  std::shared_ptr<uikit::Button> todayOrdersButton_, successButton_, tradesButton_;
  uikit::Image selectedImage_;
  orderactions::Managers managers_;
  std::shared_ptr<JWOrderController> todayOrderController_;
  std::shared_ptr<JWRecordsController> recordsController_;
  platform::ObserverToken ordersToken_;
};

class JWUHistoryController : public JWHistoryController {
 public:
  static constexpr const char* kIdentifier = "JWUHistoryController";
  static constexpr const char* kNavIdentifier = "JWUHistoryController_nav";

  JWUHistoryController();
  explicit JWUHistoryController(FromStoryboard);
};
