#include "ui/ipo/JWIPOScreens.h"

#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWFactory.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

void registerIpoScreens() {
  ScreenRegistry::registerScreen("JWIPOSSubscribeController",
                                 [] { return std::make_shared<JWIPOSSubscribeController>(); });
  ScreenRegistry::registerScreen("JWIPOSSubscribeController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWIPOSSubscribeController>());
  });
  ScreenRegistry::registerScreen("JWIPOSHistoryController", [] { return std::make_shared<JWIPOSHistoryController>(); });
  if (!ScreenRegistry::contains("JWWebViewController")) {
    ScreenRegistry::registerScreen("JWWebViewController", [] { return std::make_shared<JWWebPageStandIn>(); });
  }
}

void JWWebPageStandIn::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(uikit::localized("网页"));
  view()->setBackgroundColor(jwipo::screenBackground());
  navigationItem().hidesBackButton = true;
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  address_ = std::make_shared<uikit::Label>(uikit::Rect{15, 20, 290, 120});
  address_->setNumberOfLines(0);
  address_->setLineBreakMode(uikit::LineBreakMode::CharWrap);
  address_->setFont(uikit::Font::systemFont(13));
  address_->setTextColor(jwipo::lightText());
  address_->setBackgroundColor(uikit::Color::clear());
  address_->setText(urlString_);
  view()->addSubview(address_);
}
