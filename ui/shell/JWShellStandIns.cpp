#include "ui/shell/JWShellStandIns.h"

#include <string>

#include "ui/quote/JWIndexController.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

template <class T, class... Args>
void registerStandIn(const std::string& name, Args... args) {
  if (!ScreenRegistry::contains(name))
    ScreenRegistry::registerScreen(name, [args...] { return std::make_shared<T>(args...); });
}

// A screen and its navigation controller "<name>_nav".
template <class T>
void registerWithNav(const std::string& name, const char* title, const char* note) {
  registerStandIn<T>(name, std::string(title), std::string(note));
  const std::string nav = name + "_nav";
  if (!ScreenRegistry::contains(nav))
    ScreenRegistry::registerScreen(nav, [name] {
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(name));
    });
}

}  // namespace

// ---- watch list

JWSymbolsStandIn::JWSymbolsStandIn() : JWStandInController("自选股", "自选股将在后续版本提供") {}

JWSymbolsStandIn::~JWSymbolsStandIn() {
  if (indexPanel_) indexPanel_->invalidateTimer();
}

void JWSymbolsStandIn::viewDidLoad() {
  JWStandInController::viewDidLoad();
  accountLabel_ = std::make_shared<Label>(Rect{20, 70, view()->bounds().width() - 40, 30});
  accountLabel_->setTextAlignment(TextAlignment::Center);
  accountLabel_->setFont(Font::boldSystemFont(18));
  accountLabel_->setTextColor(shellmetrics::kLightGrey);
  accountLabel_->setBackgroundColor(Color::clear());
  accountLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
  view()->addSubview(accountLabel_);
  indexPanel_ = std::make_shared<JWIndexController>();
  placeIndexPanel();
  view()->addSubview(indexPanel_->view());
}

// The screen's height is settled only once it is in its container.
void JWSymbolsStandIn::placeIndexPanel() {
  const Rect bounds = view()->bounds();
  indexPanel_->setMiniViewFrame({0, bounds.height() - kIndexPanelHeight, bounds.width(), kIndexPanelHeight});
  indexPanel_->setDetailsViewFrame(
      {0, bounds.height() - kIndexDetailsHeight, bounds.width(), kIndexDetailsHeight});
  indexPanel_->view()->setFrame(indexPanel_->miniViewFrame());
}

void JWSymbolsStandIn::viewWillAppear(bool animated) {
  JWStandInController::viewWillAppear(animated);
  placeIndexPanel();
  auto* delegate = JWAppDelegate::sharedDelegate();
  if (!delegate) return;
  if (auto user = delegate->engine().user()) {
    const std::string who = !user->identifier.empty() ? user->identifier : std::to_string(user->userID);
    accountLabel_->setText(localized("已登录：") + who);
  }
}

void JWSymbolsStandIn::viewDidAppear(bool animated) {
  JWStandInController::viewDidAppear(animated);
  placeIndexPanel();
}

void registerShellStandIns() {
  registerStandIn<JWTicketStandIn>("JWUTradeController", std::string("美股交易"), std::string("美股下单将在后续版本提供"));
  if (!ScreenRegistry::contains("JWSymbolsController"))
    ScreenRegistry::registerScreen("JWSymbolsController", [] { return std::make_shared<JWSymbolsStandIn>(); });
  if (!ScreenRegistry::contains("JWSymbolsController_nav"))
    ScreenRegistry::registerScreen("JWSymbolsController_nav", [] {
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier("JWSymbolsController"));
    });
  registerWithNav<JWTicketStandIn>("JWWarrantKingController", "港股窝轮王", "窝轮王将在后续版本提供");
}
