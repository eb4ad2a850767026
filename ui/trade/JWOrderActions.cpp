/*
 * Finds the trade managers, password gate, user accounts and ticket for the order screens. The
 * manager function and the gate fall back separately, so a screen can be given one and use the
 * shared service for the other. Nothing is stored between calls, so a change of user shows at the
 * next one.
 */
#include "ui/trade/JWOrderActions.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWTradePasswordPrompt.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace orderactions {

std::shared_ptr<JQTradeManager> Managers::tradeManager(bool us) const {
  if (byMarket_) return byMarket_(us);
  auto& service = JQTradeService::tradeService();
  if (us) return service.usTradeMananger();
  return service.hkTradeMananger();
}

std::shared_ptr<JQTradeManager> Managers::managerForSubAccount(const std::shared_ptr<JQSubAccount>& account) const {
  // The answer can be null, here or from a handed function, so callers test it before use.
  if (!account) return nullptr;
  if (byMarket_) return byMarket_(account->accountMarketType() == JQAccountMarketTypeUS);
  return JQTradeService::tradeService().tradeManangerForSubAccount(account);
}

std::shared_ptr<JQSubAccount> userAccount(bool us) {
  auto user = JQAppData::shareInstance()->user();
  if (!user) return nullptr;
  if (us) return user->usAccount();
  return user->hkAccount();
}

void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) {
  uikit::Window* window = uikit::Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // Without a window, root is null, the cast gives null too, and the order goes out as a
  // notification.
  if (auto* presenter = dynamic_cast<JWOrderTradeViewPresenting*>(root.get())) {
    presenter->showTradeViewWithOrder(order);
    return;
  }
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderMakeRequest, nullptr,
                                                     platform::Dictionary{{"JQOrder", order}});
}

bool firmOrder() { return platform::UserDefaults::standardUserDefaults().boolForKey(kJWFirmOrder); }

// A handed gate is owned by gate_, so the reference must not outlive the last copy of these
// managers.
JQTradePasswordGate& Managers::passwordGate() const { return gate_ ? *gate_ : *JWTradePasswordPrompt::shared(); }

void Managers::checkOrderPassword(const std::shared_ptr<JQSubAccount>& account, std::function<void()> action) const {
  passwordGate().checkOrderPasswordSubAccount(account, std::move(action));
}

}  // namespace orderactions
