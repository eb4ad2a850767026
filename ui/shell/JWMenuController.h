#pragma once

// The window's root once a user is logged in. It holds the application's
// side-panel container (the side menu on the left, the chosen screen in the
// centre, the watch list at first), presents the order tickets in a second,
// modal container (the ticket in the centre, today's orders on the right)
// after the user's trade-password gate (the program's prompt, which the menu
// lends its ticket, service numbers and set-password screen), and answers for
// the whole application the engine's notices that need the user: order
// results, failed order updates, the quote-server notices and the free-quote
// offer; market-state changes go to the status-bar ticker.
// Main thread only.

#include <memory>
#include <string>

#include "platform/NotificationCenter.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWTradePasswordPrompt.h"
#include "ui/uikit/ActionSheet.h"

class JQOrder;
class JQSubAccount;
class JWLeftMenuController;
class JWADNavController;
class XPSidePanelController;

inline constexpr const char* kNotifyTradeViewAppear = "kNotifyTradeViewAppear";
inline constexpr const char* kNotifyTradeViewDisappear = "kNotifyTradeViewDisappear";

class JWMenuController : public JWBaseViewController,
                         public JWTradeViewPresenting,
                         public JWOrderTradeViewPresenting,
                         public JWRootContainerPresenting,
                         public uikit::ActionSheetDelegate {
 public:
  static constexpr double kLeftFixedWidth = 250;
  static constexpr double kTradeRightFixedWidth = 267;
  static constexpr int kFreeQuotePageID = 18006;
  static constexpr int kTelSheetTag = 0;

  JWMenuController();
  ~JWMenuController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::shared_ptr<XPSidePanelController>& mainMenuSidePanelController() const { return mainContainer_; }
  const std::shared_ptr<JWLeftMenuController>& leftMenuController() const { return leftMenu_; }
  const std::shared_ptr<uikit::ViewController>& defaultCenterController() const { return defaultCenter_; }
  const std::shared_ptr<XPSidePanelController>& panController() const { return panController_; }
  const std::shared_ptr<JWADNavController>& adNavController() const { return adNavController_; }

  void setCenterPanelController(std::shared_ptr<uikit::ViewController> controller);
  void showCenterPanelControllerAnimated(bool animated) override;

  // A button: tag 2 a new US order, any other a new Hong Kong order.
  void showTradeViewWithOrder(uikit::Button& sender) override;
  // A JQHOrder: the Hong Kong ticket; a JQUOrder: the US one; none: Hong Kong.
  void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) override;
  void dismissTradeController() override;
  void exchangeQuoteToRealtime() override;
  void showTodayOrders() override;
  void getWhetherBindingOpenPlatforms() override;
  void showTelSheet();

  void actionSheetClickedButtonAtIndex(uikit::ActionSheet& sheet, int buttonIndex) override;

 private:
  void openTicket(const std::shared_ptr<JQOrder>& order, const std::shared_ptr<JQSubAccount>& account);
  void showTradeViewWithoutCheckPsw(const std::shared_ptr<JQOrder>& order);
  // "设置密码" on the password prompt: the set-password screen over the root.
  void showSetPassword();
  // After a trade password was set: shows the engine's answer.
  void awaitPasswordChange();
  void onOrderMakeShowRootController(const platform::Notification& n);
  void showOrderOperationResult(const platform::Notification& n);
  void onOrderInfoUpdated(const platform::Notification& n);
  void onQuoteStateChangeNotify(const platform::Notification& n);
  void handleFreeQuoteTipsResponsd();
  void onMarketStateChange(bool us);

  std::shared_ptr<XPSidePanelController> mainContainer_;
  std::shared_ptr<JWLeftMenuController> leftMenu_;
  std::shared_ptr<uikit::ViewController> defaultCenter_;
  std::shared_ptr<XPSidePanelController> panController_;
  std::shared_ptr<JWADNavController> adNavController_;
  std::vector<platform::ObserverToken> tokens_;
  platform::ObserverToken passwordChangeToken_;
};
