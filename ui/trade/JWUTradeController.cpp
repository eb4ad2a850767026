/*
 * Supplies the US side of a shared ticket: its rules, keyboard, type list and field updates. The
 * order lives in the form, which is read on each refresh and told of a newly chosen type. The
 * keyboard and the type list both report to keys_. makeTypeList must run before layoutForType,
 * which uses the list without a check.
 */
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

// The height of 70 equals the 170 point list less the 100 points above its first button. The
// history and account entries are pointers to members, so the table holds no user's data.
const JWTicketRules kUSTicketRules{
    .title = "美股交易",
    .typeTitlePrefix = "美股-",
    .typeListHeight = 70,
    .historyKey = JQUserData::kUSHistoryStocksKey,
    .historyStocks = &JQUserData::usHistoryStocks,
    // The ticket always trades on the user's US account.
    .ownAccount = &JQUserData::usAccount,
};

}  // namespace

JWUTradeController::JWUTradeController(JWUTradeForm& form) : JWTicketMarket(kUSTicketRules), form_(form) {}

int JWUTradeController::orderType() const { return static_cast<int>(form().order()->type()); }

std::unique_ptr<JWTicketKeyboard> JWUTradeController::makeKeyboard(const uikit::Rect& frame) {
  auto keyboard = std::make_unique<JWUTradeKeyboard>(frame);
  // This pointer leads to keys_ but shares ownership of the ticket, so keys_ is never deleted on
  // its own. The ticket must already be owned by a shared_ptr.
  keyboard->setDelegate(std::shared_ptr<JWUTradeKeyboardTicket>(ticket().shared_from_this(), &keys_));
  // Only a borrowed pointer: ownership goes to the caller, and keyboard_ is valid as long as the
  // caller keeps the keyboard.
  keyboard_ = keyboard.get();
  return keyboard;
}

std::shared_ptr<JWTypeListView> JWUTradeController::makeTypeList() {
  typeSelectView_ = std::make_shared<JWUOrderTypeSelectView>();
  typeSelectView_->setDelegate(&keys_);
  return typeSelectView_;
}

void JWUTradeController::buildViews(uikit::View&) {
  ticket().priceCutButton().setTitle("-", uikit::ControlStateNormal);
  ticket().priceAddButton().setTitle("+", uikit::ControlStateNormal);
}

void JWUTradeController::appeared() {
  auto order = form().order();
  // An order that already has a stock starts at the price, otherwise at the code. A field that is
  // not in a window is left without focus.
  uikit::TextField* field = ticket().textFieldWithTag(order && order->stock() ? JWUTradeFieldPrice : JWUTradeFieldCode);
  if (field && field->window()) field->becomeFirstResponder();
}

void JWUTradeController::refresh() {
  auto& ticket = this->ticket();
  const std::string step = form().quantityStepTitle();
  ticket.quantAddButton().setTitle(step, uikit::ControlStateNormal);
  ticket.quantCutButton().setTitle(step, uikit::ControlStateNormal);

  // The price line.
  auto order = form().order();
  // While the direction is locked, the name label keeps the text it has.
  if (!order->directionLock()) ticket.stockNameLabel().setText(order->name());
  auto stock = order->stock();
  if (!stock) {
    ticket.currentPriceLabel().setText("");
    return;
  }
  ticket.currentPriceLabel().setText(jwPriceDisplayString(stock->price()));
  ticket.currentPriceLabel().setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(stock->change())));
}

void JWUTradeController::layoutForType() {
  const JQUOrderType type = form().order()->type();
  typeSelectView_->setOrderType(static_cast<int>(type));
  // For any other type the list is recoloured, but the price field stays as it was.
  if (type != JQUOrderType::Market && type != JQUOrderType::Normal) return;
  const bool market = type == JQUOrderType::Market;
  auto& ticket = this->ticket();
  auto* price = ticket.textFieldWithTag(JWUTradeFieldPrice);
  // Focus is given up before the field is disabled, so that no editing goes on in a field that
  // takes no input.
  if (market && price->isEditing()) price->resignFirstResponder();
  uikit::Animator::animate(0.3, 0, {}, [&ticket, price, market] {
    ticket.priceDisableImgView().setHidden(!market);
    price->setEnabled(!market);
  });
}

void JWUTradeController::typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& list) {
  // The cast needs the list's type numbers, 1 and 2, to equal the enum's values; layoutForType
  // casts the other way.
  form().setOrderType(static_cast<JQUOrderType>(list.orderType()));
  // The form has the new type before the button handler runs, and the handler is skipped when the
  // list is not unfolded.
  if (ticket().isUnfold()) ticket().handleOrderTypeButton();
}
