#include "ui/shell/JWMenuController.h"

#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

JWMenuController::JWMenuController() : JWStandInController("自选股", "自选股与侧边菜单将在后续版本提供") {}

void JWMenuController::viewDidLoad() {
  JWStandInController::viewDidLoad();
  accountLabel_ = std::make_shared<Label>(Rect{20, 70, view()->bounds().width() - 40, 30});
  accountLabel_->setTextAlignment(TextAlignment::Center);
  accountLabel_->setFont(Font::boldSystemFont(18));
  accountLabel_->setTextColor(shellmetrics::kLightGrey);
  accountLabel_->setBackgroundColor(Color::clear());
  view()->addSubview(accountLabel_);
}

void JWMenuController::viewWillAppear(bool animated) {
  JWStandInController::viewWillAppear(animated);
  auto* delegate = JWAppDelegate::sharedDelegate();
  if (!delegate) return;
  if (auto user = delegate->engine().user()) accountLabel_->setText(localized("已登录：") + user->identifier);
  delegate->showGuideController();
}
