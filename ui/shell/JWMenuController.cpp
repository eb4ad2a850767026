/*
 * Runs the root screen: a side panel container with the left menu and a center screen, over which
 * the order ticket, the set-password page and the free-quote page are presented. Notifications
 * observed from viewDidLoad() on become alerts, status bar messages or a ticket. A ticket request
 * passes through openTicket() and the password prompt to showTradeViewWithoutCheckPsw(), which
 * keeps the ticket's container in panController_ for reuse until dismissTradeController() drops
 * it. These pages share one presentation slot, so each path looks at what is presented before it
 * shows its own.
 */
#include "ui/shell/JWMenuController.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/kit/JQSubAccountBased.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWHUDWindow.h"
#include "ui/kit/JWLinkSheet.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWLeftMenuController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWSetPswController.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/shell/JWWebPages.h"
#include "ui/shell/XPSidePanelController.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/PositionTexts.h"
#include "ui/trade/JWTradePasswordPrompt.h"
#include "ui/trade/JWTradeScreens.h"
#include "ui/trade/JWUTradeScreens.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

std::shared_ptr<JWAlertView> makeAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<JWAlertView>(title, message);
  alert->setCornerRadius(8);
  return alert;
}

// Empty without an order or a stock, so the messages built from it merely lack the symbol.
std::string symbolOf(const std::shared_ptr<JQOrder>& order) {
  if (!order) return {};
  auto stock = order->stock();
  return stock ? stock->symbol() : std::string();
}

}  // namespace

JWMenuController::JWMenuController() = default;

// A callback that arrives during destruction finds its weak reference expired and does nothing.
JWMenuController::~JWMenuController() {
  tokens_.clear();
  panController_.reset();
}

void JWMenuController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The handlers hold the menu weakly, since a strong reference inside tokens_ would keep the menu
  // alive through its own member. weak_from_this() yields an empty pointer in a constructor, so
  // this registration has to run later.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Registers a member function for a notification from any sender and keeps the token, on which
  // the registration depends. The static cast is sound because the weak pointer was taken from
  // this very object.
  auto on = [&](const char* name, void (JWMenuController::*handler)(const platform::Notification&)) {
    tokens_.push_back(center.addObserver(name, nullptr, [weak, handler](const platform::Notification& n) {
      if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) ((*self).*handler)(n);
    }));
  };
  on(kJQNotifyOrderMakeRequest, &JWMenuController::onOrderMakeShowRootController);
  on(kJQNotifyOrderSettingResponse, &JWMenuController::showOrderOperationResult);
  on(kJQNotifyOrderMakeResponse, &JWMenuController::showOrderOperationResult);
  on(kJQNotifyOrderEditResponse, &JWMenuController::showOrderOperationResult);
  on(kJQNotifyOrderInfoUpdated, &JWMenuController::onOrderInfoUpdated);
  on(kJQNotifyQuoteServerWillSwitch, &JWMenuController::onQuoteStateChangeNotify);
  on(kJQNotifyQuoteMainlandCardUsedOverseas, &JWMenuController::onQuoteStateChangeNotify);
  tokens_.push_back(center.addObserver(kJQNotifyShouldShowFreeQuoteTips, nullptr, [weak](const platform::Notification&) {
    if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->handleFreeQuoteTipsResponsd();
  }));
  auto* data = JQAppData::shareInstance();
  // Initial asks for a call with the present value as well, which can come before the panels below
  // exist; onMarketStateChange() must therefore not touch them.
  for (bool us : {false, true}) {
    tokens_.push_back(data->observe(us ? JQAppData::kUSMarketStateStringKey : JQAppData::kMarketStateStringKey,
                                    platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                                    [weak, us](const platform::ObservedChange&) {
                                      if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock()))
                                        self->onMarketStateChange(us);
                                    }));
  }

  // The program's password prompt shows what the menu holds: the ticket of
  // an account that cannot trade, the service's numbers, the setting of a
  // first trade password. The prompt itself needs no menu.
  auto& prompt = *JWTradePasswordPrompt::shared();
  // The hooks stay with the program-wide prompt, which can outlive this menu, so those that need
  // the menu do nothing once it is gone. forgetPassword goes straight to the engine and captures
  // nothing.
  JWTradePasswordPrompt::Hooks hooks;
  // Leads past the password check on purpose: openTicket() here would hand the request back to the
  // prompt that is calling.
  hooks.showTicketWithoutGate = [weak](const std::shared_ptr<JQOrder>& order) {
    if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->showTradeViewWithoutCheckPsw(order);
  };
  hooks.callService = [weak] {
    if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->showTelSheet();
  };
  hooks.setPassword = [weak] {
    if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->showSetPassword();
  };
  hooks.forgetPassword = [] { currentShellEngine().forgetOrderPassword(); };
  prompt.setHooks(std::move(hooks));

  mainContainer_ = std::make_shared<XPSidePanelController>();
  mainContainer_->view()->setFrame(view()->bounds());
  mainContainer_->leftFixedWidth = kLeftFixedWidth;
  leftMenu_ = std::make_shared<JWLeftMenuController>();
  mainContainer_->setLeftPanel(leftMenu_);
  // The left menu and the center panel get the same object, so going back to the default center
  // finds that screen as it was left.
  defaultCenter_ = ScreenRegistry::instantiateViewControllerWithIdentifier(JWSymbolsController::kNavIdentifier);
  leftMenu_->setDefaultCenterController(defaultCenter_);
  setCenterPanelController(defaultCenter_);
  addChildViewController(mainContainer_);
  mainContainer_->didMoveToParentViewController(this);
  view()->addSubview(mainContainer_->view());
}

void JWMenuController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // The container's appearance follows the root's.
  mainContainer_->beginAppearanceTransition(true, animated);
  // Begin and end come as a pair within one call, so the container's transition is complete before
  // the guide is asked for below.
  mainContainer_->endAppearanceTransition();
  if (auto* delegate = JWAppDelegate::sharedDelegate()) delegate->showGuideController();
}

// The container exists only from viewDidLoad() on; a controller handed over earlier is dropped,
// not remembered.
void JWMenuController::setCenterPanelController(std::shared_ptr<ViewController> controller) {
  if (mainContainer_) mainContainer_->setCenterPanel(std::move(controller));
}

void JWMenuController::showCenterPanelControllerAnimated(bool animated) {
  if (mainContainer_) mainContainer_->showCenterPanelAnimated(animated);
}

// ---- trade presentation

void JWMenuController::showTradeViewWithOrder(Button& sender) {
  auto user = JQAppData::shareInstance()->user();
  // The button's tag chooses the market: 2 gives a US order with the US account, any other tag a
  // Hong Kong order with that account.
  if (sender.tag() == 2) {
    openTicket(std::make_shared<JQUOrder>(), user ? user->usAccount() : nullptr);
  } else {
    openTicket(std::make_shared<JQHOrder>(), user ? user->hkAccount() : nullptr);
  }
}

void JWMenuController::showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) {
  auto user = JQAppData::shareInstance()->user();
  std::shared_ptr<JQSubAccount> account;
  // The order's type chooses the account. A null order fails the cast and so goes with the Hong
  // Kong account, matching the ticket chosen for it in showTradeViewWithoutCheckPsw().
  if (user) account = std::dynamic_pointer_cast<JQUOrder>(order) ? user->usAccount() : user->hkAccount();
  openTicket(order, account);
}

// The gate before the ticket: with a user, the prompt decides when, or whether, `open` runs. The
// closure owns the order, which therefore survives while the prompt waits, but holds the menu only
// weakly.
void JWMenuController::openTicket(const std::shared_ptr<JQOrder>& order, const std::shared_ptr<JQSubAccount>& account) {
  auto user = JQAppData::shareInstance()->user();
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto open = [weak, order] {
    if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->showTradeViewWithoutCheckPsw(order);
  };
  if (!user) {
    // Nobody is logged in (a screen opened alone): nothing to unlock.
    open();
    return;
  }
  JWTradePasswordPrompt::shared()->checkOrderPasswordSubAccount(account, open);
}

// Shows the ticket with no password check, so callers must have passed the gate or have a reason
// to skip it. A kept container is updated and brought back to its ticket; otherwise a new one is
// built for the order's market. Both then go through the same presentation step below.
void JWMenuController::showTradeViewWithoutCheckPsw(const std::shared_ptr<JQOrder>& order) {
  if (panController_) {
    if (auto* nav = dynamic_cast<NavigationController*>(panController_->centerPanel().get())) {
      if (!nav->viewControllers().empty())
        if (auto* ticket = dynamic_cast<JWOrderTicket*>(nav->viewControllers().front().get())) ticket->setOrder(order);
      nav->popToRootViewControllerAnimated(true);
    }
    panController_->showCenterPanelAnimated(true);
  } else {
    auto user = JQAppData::shareInstance()->user();
    const bool us = std::dynamic_pointer_cast<JQUOrder>(order) != nullptr;
    // A missing order counts as Hong Kong: with null, us is false and hk is true, so an empty Hong
    // Kong ticket opens.
    const bool hk = !order || std::dynamic_pointer_cast<JQHOrder>(order) != nullptr;
    auto container = std::make_shared<XPSidePanelController>();
    if (hk || us) {
      auto ticket = ScreenRegistry::instantiateViewControllerWithIdentifier(us ? kUTradeControllerIdentifier
                                                                               : kTradeControllerIdentifier);
      if (ticket) {
        if (auto* t = dynamic_cast<JWOrderTicket*>(ticket.get())) t->setOrder(order);
        // The order and the account go in through two separate interfaces, each set only if the
        // screen has it. The cast of the Hong Kong account gives both branches of the choice one
        // type.
        if (auto* t = dynamic_cast<JQSubAccountBased*>(ticket.get()))
          t->setSubAccount(user ? (us ? user->usAccount() : std::static_pointer_cast<JQSubAccount>(user->hkAccount()))
                                : nullptr);
        container->setCenterPanel(JWBaseNavController::initWithCoder(ticket));
      }
      container->setRightPanel(ScreenRegistry::instantiateViewControllerWithIdentifier(
          us ? JWUOrderController::kIdentifier : JWOrderController::kIdentifier));
    }
    container->rightFixedWidth = kTradeRightFixedWidth;
    // Today's orders are laid out in the width that shows beside the ticket.
    container->shouldResizeRightPanel = true;
    panController_ = container;
  }
  // Tells a container that is new, or kept but no longer on screen, from one already presented by
  // this menu. The latter needs no second presentation, only the notification.
  if (panController_->presentingViewController() != this) {
    if (presentedViewController()) {
      // Another screen is up (the set-password or free-quote page): no ticket over it.
      LOG_WARN("the order ticket is not shown over another presented screen");
      // Dropped so that the next request builds a fresh container instead of updating a ticket
      // that was never shown.
      panController_.reset();
      return;
    }
    // The appearance is announced only once the presentation has finished, so observers can count
    // on the ticket being on screen.
    presentViewController(panController_, true, [] {
      platform::NotificationCenter::defaultCenter().post(kNotifyTradeViewAppear);
    });
  } else {
    platform::NotificationCenter::defaultCenter().post(kNotifyTradeViewAppear);
  }
}

void JWMenuController::dismissTradeController() {
  // Posted before any check, so observers hear it even when no ticket is kept, and ahead of the
  // dismissal rather than after it.
  platform::NotificationCenter::defaultCenter().post(kNotifyTradeViewDisappear);
  if (!panController_) return;
  // This second reference keeps the container alive through the dismissal and lets the completion
  // recognise it.
  auto container = panController_;
  if (container->presentingViewController() != this) {
    // Not on screen (a page presented over the root took its place): only drop it.
    panController_.reset();
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  dismissViewController(true, [weak, container] {
    auto self = std::static_pointer_cast<JWMenuController>(weak.lock());
    // If another ticket was built while the dismissal ran, panController_ holds a different object
    // and is left alone.
    if (self && self->panController_ == container) self->panController_.reset();
  });
}

void JWMenuController::onOrderMakeShowRootController(const platform::Notification& n) {
  auto order = n.userInfo.getObject<JQOrder>("JQOrder");
  if (!order) {
    LOG_WARN("an order request without an order is dropped");
    return;
  }
  // Only brings a kept ticket back into place: a trigger order pops its navigation to the root,
  // any other order slides the center panel back. The order itself is set later by way of
  // showTradeViewWithOrder(), which may ask for the password first.
  if (panController_) {
    auto h = std::dynamic_pointer_cast<JQHOrder>(order);
    if (h && h->triggerOrder()) {
      if (auto* nav = dynamic_cast<NavigationController*>(panController_->centerPanel().get()))
        nav->popToRootViewControllerAnimated(true);
    } else {
      panController_->showCenterPanelAnimated(true);
    }
  }
  showTradeViewWithOrder(order);
}

// ---- trade password

void JWMenuController::showSetPassword() {
  auto screen = ScreenRegistry::instantiateViewControllerWithIdentifier("JWSetPswController");
  // With another screen up the request is dropped, not queued, and no answer is awaited.
  if (!screen || presentedViewController()) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The answer is awaited only from the submit on, so closing the page without submitting leaves
  // no observer behind.
  if (auto* setPsw = dynamic_cast<JWSetPswController*>(screen.get()))
    setPsw->setSubmittedHandler([weak] {
      if (auto menu = std::static_pointer_cast<JWMenuController>(weak.lock())) menu->awaitPasswordChange();
    });
  presentViewController(screen, true);
}

void JWMenuController::awaitPasswordChange() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // A further submit replaces the token of the one before, so there is a single token to reset
  // however often the user submits.
  passwordChangeToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyPasswordChangeResponsed, nullptr, [weak](const platform::Notification& n) {
        auto self = std::static_pointer_cast<JWMenuController>(weak.lock());
        if (!self) return;
        // One answer per submit.
        self->passwordChangeToken_.reset();
        // The presence of an error text is what marks a failure; an answer without one is reported
        // as success.
        if (const std::string* error = n.userInfo.getString(kJQResponseErrorMessage)) {
          auto alert = makeAlert("交易密码设置失败", *error);
          alert->addButtonWithTitle("我知道了", 0, nullptr);
          alert->show();
        } else {
          JWStatusBarWindow::displayMessage("交易密码设置成功");
        }
      });
}

// ---- order notices

void JWMenuController::showOrderOperationResult(const platform::Notification& n) {
  auto order = n.userInfo.getObject<JQOrder>("JQOrder");
  const std::string* error = n.userInfo.getString(kJQResponseErrorMessage);
  // The word for kJQNotifyOrderMakeResponse, the one notification registered for this handler that
  // the two tests below do not name.
  std::string word = "下单";
  if (n.name == kJQNotifyOrderSettingResponse)
    word = "操作";
  else if (n.name == kJQNotifyOrderEditResponse)
    word = "改单";
  const std::string symbol = symbolOf(order);
  if (error) {
    // With symbol "00700" a failed edit reads "00700改单失败", and without an order "改单操作失败". A failed
    // setting without an order reads "操作失败": its word is left out there, or "操作" would appear
    // twice.
    std::string title;
    if (order)
      title = symbol + word + "失败";
    else
      title = (word == "操作" ? std::string() : word) + "操作" + "失败";
    auto alert = makeAlert(title, *error);
    alert->addButtonWithTitle("我知道了", 0, nullptr);
    alert->show();
  } else {
    JWStatusBarWindow::displayMessage(symbol + word + "已发送");
  }
}

void JWMenuController::onOrderInfoUpdated(const platform::Notification& n) {
  auto order = n.userInfo.getObject<JQOrder>("JQOrder");
  // An update without an error text is no news for the user and passes silently.
  if (!order || order->lastError().empty()) return;
  auto alert = makeAlert("订单 " + symbolOf(order) + " 未能成功生效", order->lastError());
  alert->addButtonWithTitle("我知道了", 0, nullptr);
  alert->show();
}

// Serves two notifications. The announced switch offers a choice and returns; the other one only
// reports that the quotes have already gone over to delayed.
void JWMenuController::onQuoteStateChangeNotify(const platform::Notification& n) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (n.name == kJQNotifyQuoteServerWillSwitch) {
    auto alert = makeAlert("港股行情状态提示", [&] { const std::string* t = n.userInfo.getString(kJQResponseErrorMessage); return t ? *t : std::string(); }());
    // Only this button acts. Keeping the delayed quotes needs no handler, since nothing is to
    // change.
    alert->addButtonWithTitle("启用实时行情", 2, [weak](JWAlertView&) {
      if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->exchangeQuoteToRealtime();
    });
    alert->addButtonWithTitle("继续使用延时", 0, nullptr);
    alert->show();
    return;
  }
  // The overlay "正在切换" from exchangeQuoteToRealtime() may still be up, and this notice ends that
  // wait, so it is taken down before the alert.
  for (Window* window : Window::windows())
    if (auto* hud = dynamic_cast<JWHUDWindow*>(window)) hud->dismiss();
  auto alert = makeAlert("港股行情状态提示", "您购买的港股实时行情仅限在中国大陆使用，本机已切换至延时行情");
  alert->addButtonWithTitle("我知道了", 0, nullptr);
  alert->show();
}

// The list of orders is the right panel of the ticket's container, so without a ticket there is
// nothing to slide in.
void JWMenuController::showTodayOrders() {
  if (panController_) panController_->showRightPanelAnimated(true);
}

void JWMenuController::getWhetherBindingOpenPlatforms() {
  JWOpenPlatformsManager::sharedInstance()->getWhetherBindingOpenPlatforms();
}

void JWMenuController::exchangeQuoteToRealtime() {
  JWStatusBarWindow::hide();
  currentShellEngine().quoteServerSwitch(1);
  auto hud = JWHUDWindow::sharedOverlay();
  hud->setTitle("港股行情状态");
  hud->setTipsMessage("正在切换");
  hud->show();
}

void JWMenuController::handleFreeQuoteTipsResponsd() {
  // adNavController_ doubles as the mark that the page is up or about to be: further notifications
  // are ignored until the page's callback resets it.
  if (adNavController_) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  adNavController_ = JWADNavController::initWithPageID(kFreeQuotePageID, [weak] {
    if (auto self = std::static_pointer_cast<JWMenuController>(weak.lock())) self->adNavController_.reset();
  });
  auto page = adNavController_;
  if (presentedViewController()) {
    // The page has to wait until the present screen is gone, hence the completion. It is then
    // shown only if it is still the current page and nothing else was presented meanwhile. If the
    // dismissed screen was the order ticket, panController_ still holds it, and the next ticket
    // request presents it again.
    dismissViewController(true, [weak, page] {
      auto self = std::static_pointer_cast<JWMenuController>(weak.lock());
      if (self && self->adNavController_ == page && !self->presentedViewController())
        self->presentViewController(page, true);
    });
  } else {
    presentViewController(page, true);
  }
}

void JWMenuController::onMarketStateChange(bool us) {
  // Market states are told only to a user logged in for trading; one that arrives earlier is
  // dropped, not shown after the login.
  if (!currentShellEngine().isTradeLoggedIn()) return;
  auto* data = JQAppData::shareInstance();
  // Without a state text the message is the market's name alone.
  JWStatusMessage notice(us ? "美股" + data->usMarketStateString().value_or("")
                            : "港股" + data->marketStateString().value_or(""));
  // The latest state of a market replaces one still waiting to be shown.
  notice.setTopic(us ? "usMarketState" : "marketState");
  JWStatusBarWindow::displayMessage(notice);
}

// ---- telephone sheet

void JWMenuController::showTelSheet() {
  // The button positions carry the meaning: the Hong Kong number sits in the destructive place and
  // the mainland one is the first other button. actionSheetClickedButtonAtIndex() relies on this,
  // so the two must change together.
  auto sheet = std::make_shared<ActionSheet>(
      "请选择地区", std::static_pointer_cast<JWMenuController>(shared_from_this()), "取消",
      "香港 " + JWServiceContacts::hongKongTelephone(),
      std::vector<std::string>{"深圳 " + JWServiceContacts::mainlandTelephone()});
  sheet->setTag(kTelSheetTag);
  sheet->setActionSheetStyle(ActionSheetStyleBlackTranslucent);
  sheet->showInKeyWindow();
}

void JWMenuController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
  if (buttonIndex == sheet.cancelButtonIndex()) return;
  // The number is told where the desktop has nothing to dial with.
  if (buttonIndex == sheet.destructiveButtonIndex()) {
    // The number is read afresh instead of taken from the button's title, which has the region's
    // name in front of it.
    const auto number = JWServiceContacts::hongKongTelephone();
    JWLinkSheet::openOrTell(positiontexts::telephoneURL(number), number);
  } else if (buttonIndex == sheet.firstOtherButtonIndex()) {
    const auto number = JWServiceContacts::mainlandTelephone();
    JWLinkSheet::openOrTell(positiontexts::telephoneURL(number), number);
  }
}
