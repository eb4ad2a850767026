/*
 * Supplies a plain page with an article's title and address, and a factory that registers this
 * page if no article screen is registered yet. The item may be set before or after the view loads:
 * setNewsItem keeps it, and fill writes it to the labels once they exist.
 */
#include "ui/quote/JWNewsDetailsStandIn.h"

#include "engine/quote/JQStockInfoItem.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

std::shared_ptr<ViewController> JWNewsDetailsShowing::makeNewsDetailsController() {
  JWNewsDetailsStandIn::registerIfAbsent();
  return ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier);
}

void JWNewsDetailsStandIn::registerIfAbsent() {
  // An earlier registration wins, so calling this before every new screen is harmless.
  if (ScreenRegistry::contains(kIdentifier)) return;
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWNewsDetailsStandIn>(); });
}

void JWNewsDetailsStandIn::setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& conTitle) {
  item_ = std::move(item);
  setTitle(conTitle + "-" + localized("资讯"));
  // The labels exist only after viewDidLoad, which calls fill itself and so picks up an item set
  // earlier.
  if (isViewLoaded()) fill();
}

void JWNewsDetailsStandIn::viewDidLoad() {
  view()->setBackgroundColor(quotestyle::kScreenBackground);
  headline_ = std::make_shared<Label>(Rect{10, 20, 300, 60});
  headline_->setNumberOfLines(0);
  headline_->setFont(quotestyle::news::kTitleFont.withSize(16));
  headline_->setTextColor(quotestyle::kLightText);
  headline_->setBackgroundColor(Color::clear());
  address_ = std::make_shared<Label>(Rect{10, 90, 300, 60});
  address_->setNumberOfLines(0);
  address_->setFont(quotestyle::news::kTimeFont);
  address_->setTextColor(quotestyle::kCaption);
  address_->setBackgroundColor(Color::clear());
  view()->addSubview(headline_);
  view()->addSubview(address_);
  fill();
}

void JWNewsDetailsStandIn::fill() {
  // Without an item both labels are emptied, so nothing of an earlier article stays.
  headline_->setText(item_ ? item_->title() : std::string());
  address_->setText(item_ ? item_->strURL() : std::string());
}
