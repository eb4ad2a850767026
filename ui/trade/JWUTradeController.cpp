#include "ui/trade/JWUTradeController.h"

#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/Log.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/uikit/Animator.h"

namespace {

const JWTicketController::Market kUSTicketMarket{"美股交易", "美股-", 70, JQUserData::kUSHistoryStocksKey};

}  // namespace

JWUTradeController::JWUTradeController() : JWTicketController(std::make_unique<JWUTradeForm>(), kUSTicketMarket) {}

JWUTradeController::JWUTradeController(FromStoryboard tag)
    : JWTicketController(tag, std::make_unique<JWUTradeForm>(), kUSTicketMarket) {}

int JWUTradeController::orderType() const { return static_cast<int>(form().order()->type()); }

JQAppData::Stocks JWUTradeController::historyStocks() const {
  auto user = JQAppData::shareInstance()->user();
  return user ? user->usHistoryStocks().value_or(JQAppData::Stocks{}) : JQAppData::Stocks{};
}

std::unique_ptr<JWTicketKeyboard> JWUTradeController::makeKeyboard(const uikit::Rect& frame) {
  auto keyboard = std::make_unique<JWUTradeKeyboard>(frame);
  keyboard->setDelegate(std::shared_ptr<JWUTradeKeyboardTicket>(shared_from_this(), &keys_));
  return keyboard;
}

std::shared_ptr<JWTypeListView> JWUTradeController::makeTypeList() {
  typeSelectView_ = std::make_shared<JWUOrderTypeSelectView>();
  typeSelectView_->setDelegate(&keys_);
  return typeSelectView_;
}

void JWUTradeController::buildMarketViews(uikit::View&) {
  priceCutButton_->setTitle("-", uikit::ControlStateNormal);
  priceAddButton_->setTitle("+", uikit::ControlStateNormal);
}

void JWUTradeController::viewDidLoad() {
  JWTicketController::viewDidLoad();
  // The ticket always trades on the user's US account.
  if (auto user = JQAppData::shareInstance()->user(); user && user->usAccount()) setSubAccount(user->usAccount());
  refresh();
}

void JWUTradeController::viewDidAppear(bool animated) {
  JWTicketController::viewDidAppear(animated);
  auto order = form().order();
  uikit::TextField* field = order && order->stock() ? priceTextField_.get() : stockCodeTextField_.get();
  if (field && field->window()) field->becomeFirstResponder();
}

void JWUTradeController::refreshMarket() {
  const std::string step = form().quantityStepTitle();
  quantAddButton_->setTitle(step, uikit::ControlStateNormal);
  quantCutButton_->setTitle(step, uikit::ControlStateNormal);
}

void JWUTradeController::layoutForType() {
  const JQUOrderType type = form().order()->type();
  typeSelectView_->setOrderType(static_cast<int>(type));
  if (type != JQUOrderType::Market && type != JQUOrderType::Normal) return;
  const bool market = type == JQUOrderType::Market;
  if (market && priceTextField_->isEditing()) priceTextField_->resignFirstResponder();
  uikit::Animator::animate(0.3, 0, {}, [this, market] {
    priceDisableImgView_->setHidden(!market);
    priceTextField_->setEnabled(!market);
  });
}

void JWUTradeController::showPriceLine() {
  auto order = form().order();
  if (!order->directionLock()) stockNameLabel_->setText(order->name());
  auto stock = order->stock();
  if (!stock) {
    currentPriceLabel_->setText("");
    return;
  }
  currentPriceLabel_->setText(jwPriceDisplayString(stock->price()));
  currentPriceLabel_->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(stock->change())));
}

void JWUTradeController::typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& list) {
  form().setOrderType(static_cast<JQUOrderType>(list.orderType()));
  if (isUnfold()) handleOrderTypeButton();
}
