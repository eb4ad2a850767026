/*
 * Narrows the shared ticket form to JQUOrder. The base holds the order; order() casts it back to
 * the US type, and the overrides derive price, step and field rules from its current type and
 * quantity. With no order set they give neutral answers instead of failing.
 */
#include "ui/trade/JWUTradeForm.h"

#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"

JWUTradeForm::JWUTradeForm(Services services) : JWTicketForm(std::move(services)) {}

// The cast is unchecked; it holds because setOrder and makeOrder hand the base nothing but a
// JQUOrder.
std::shared_ptr<JQUOrder> JWUTradeForm::order() const { return std::static_pointer_cast<JQUOrder>(anyOrder()); }

void JWUTradeForm::setOrder(std::shared_ptr<JQUOrder> order) { setAnyOrder(std::move(order)); }

std::shared_ptr<JQOrder> JWUTradeForm::makeOrder(const JQOrder* previous) const {
  // Null when there is no previous order or it is of another market, which then also starts a
  // normal order.
  const auto* before = dynamic_cast<const JQUOrder*>(previous);
  auto fresh = std::make_shared<JQUOrder>();
  // A type the server sent that is none of the known ones starts a normal order.
  const bool known = before && before->type() >= JQUOrderType::Market && before->type() <= JQUOrderType::LimitOnClose;
  fresh->setType(known ? before->type() : JQUOrderType::Normal);
  return fresh;
}

bool JWUTradeForm::priceless() const {
  const auto o = order();
  return o && o->type() == JQUOrderType::Market;
}

void JWUTradeForm::onOrderType() {
  if (order()) onPrice();
}

tradeform::FieldRule JWUTradeForm::ruleFor(int tag) const {
  switch (tag) {
    case JWUTradeFieldCode: return tradeform::codeRule(false);
    case JWUTradeFieldQuantity: return tradeform::quantityRule();
    default: return tradeform::usPriceRule();
  }
}

JQFiveZero JWUTradeForm::priceStep(bool) const {
  const auto o = order();
  return o ? o->priceStep() : JQFiveZero();
}

int64_t JWUTradeForm::quantityStep() const {
  const auto o = order();
  int64_t quantity = o ? o->quantity() : 0;
  int64_t step = 1;
  // A quantity of 2500 shrinks to 250, 25 and 2 while the step grows to 1000; anything below 10
  // leaves it at 1.
  while (quantity >= 10) {
    quantity /= 10;
    step *= 10;
  }
  return step;
}

std::string JWUTradeForm::quantityStepTitle() const {
  const int64_t step = quantityStep();
  return step <= 1000 ? std::to_string(step) : jwKMBString(step);
}

void JWUTradeForm::setOrderType(JQUOrderType type) {
  if (const auto o = order(); o && !o->directionLock()) o->setType(type);
}

JWUTradeForm::SendRefusal JWUTradeForm::send(bool sell, Confirmation confirm) {
  // An empty function is passed on as nullptr, because wrapped in the lambda it would look set and
  // throw when called.
  if (!confirm) return sendAny(sell, nullptr);
  return sendAny(sell, [confirm = std::move(confirm)](const std::shared_ptr<JQOrder>& o, std::function<void()> go) {
    confirm(std::static_pointer_cast<JQUOrder>(o), std::move(go));
  });
}
