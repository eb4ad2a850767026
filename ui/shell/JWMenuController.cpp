#include "ui/shell/JWMenuController.h"

#include <string>

#include "ui/quote/JWIndexController.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

JWMenuController::JWMenuController() : JWStandInController("自选股", "自选股与侧边菜单将在后续版本提供") {}

JWMenuController::~JWMenuController() {
  if (indexPanel_) indexPanel_->invalidateTimer();
}

void JWMenuController::viewDidLoad() {
  JWStandInController::viewDidLoad();
  // The root screen has no navigation bar of its own: a title bar in its place.
  auto bar = std::make_shared<Label>(Rect{0, 0, view()->bounds().width(), shellmetrics::kTitleBarHeight});
  bar->setText(title());
  bar->setTextAlignment(TextAlignment::Center);
  bar->setFont(Font::boldSystemFont(20));
  bar->setTextColor(Color::whiteColor());
  bar->setBackgroundColor(shellmetrics::kTitleBarFill);
  bar->setAutoresizingMask(AutoresizingFlexibleWidth);
  view()->addSubview(bar);
  accountLabel_ = std::make_shared<Label>(Rect{20, 70, view()->bounds().width() - 40, 30});
  accountLabel_->setTextAlignment(TextAlignment::Center);
  accountLabel_->setFont(Font::boldSystemFont(18));
  accountLabel_->setTextColor(shellmetrics::kLightGrey);
  accountLabel_->setBackgroundColor(Color::clear());
  view()->addSubview(accountLabel_);
  // The index panel at the bottom, as the main screen places it.
  indexPanel_ = std::make_shared<JWIndexController>();
  placeIndexPanel();
  view()->addSubview(indexPanel_->view());
}

// The screen's height is settled only once it is in its window.
void JWMenuController::placeIndexPanel() {
  const Rect bounds = view()->bounds();
  indexPanel_->setMiniViewFrame({0, bounds.height() - kIndexPanelHeight, bounds.width(), kIndexPanelHeight});
  indexPanel_->setDetailsViewFrame(
      {0, bounds.height() - kIndexDetailsHeight, bounds.width(), kIndexDetailsHeight});
  indexPanel_->view()->setFrame(indexPanel_->miniViewFrame());
}

void JWMenuController::viewWillAppear(bool animated) {
  JWStandInController::viewWillAppear(animated);
  placeIndexPanel();
  auto* delegate = JWAppDelegate::sharedDelegate();
  if (!delegate) return;
  if (auto user = delegate->engine().user()) {
    const std::string who = !user->identifier.empty() ? user->identifier : std::to_string(user->userID);
    accountLabel_->setText(localized("已登录：") + who);
  }
  delegate->showGuideController();
}
