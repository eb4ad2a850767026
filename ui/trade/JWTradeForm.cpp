/*
 * Answers the shared ticket form's questions for a Hong Kong order: which field comes first, when
 * the order is complete, how far a step goes and what a field may hold. Most answers turn on the
 * order's type, read from the order at the call. A typed trigger price goes through
 * applyExtraField into the order, and the observation of that value then writes triggerPriceText_.
 * Refreshed quotes and touched book levels come in from outside and end with updateTradeForm and
 * changed.
 */
#include "ui/trade/JWTradeForm.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "ui/trade/JWTradeExpiryWindow.h"
#include "ui/trade/TradeFormText.h"

namespace {

// The length test must come first: for a text shorter than the tail the unsigned subtraction would
// wrap and compare would throw. "700.HK" is compared from position 3.
bool tradeFormEndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

JWTradeForm::Services JWTradeForm::defaultServices() {
  Services s = JWTicketForm::defaultServices(0);
  // The time is read at each call, so a form left open past midnight gets the end of the new day.
  s.endOfToday = []() -> std::optional<double> {
    // Before the server told its time, the device's clock is the best guess.
    const auto now = JQAppData::shareInstance()->serverTime().value_or(static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(platform::clock()->wallNow().time_since_epoch()).count()));
    return JWTradeExpiryWindow(static_cast<int64_t>(now)).endOfToday();
  };
  return s;
}

JWTradeForm::JWTradeForm(Services services) : JWTicketForm(std::move(services)) {}

// The cast is unchecked and relies on the base holding a JQHOrder, which is what makeOrder and
// setOrder give it.
std::shared_ptr<JQHOrder> JWTradeForm::order() const { return std::static_pointer_cast<JQHOrder>(anyOrder()); }

void JWTradeForm::setOrder(std::shared_ptr<JQHOrder> order) { setAnyOrder(std::move(order)); }

void JWTradeForm::registerMarketObservations() {
  using platform::keyPath;
  observeSelf(keyPath(kOrderKey, JQHOrder::kTriggerPriceKey), [this] { onTriggerPrice(); });
  // The expiry field shows a picked date at once.
  observeSelf(keyPath(kOrderKey, JQHOrder::kTriggerExpiredKey), [] {});
  observeSelf(keyPath(kOrderKey, JQHOrder::kTriggerTypeKey), [] {});
  observeSelf(keyPath(kOrderKey, JQHOrder::kStockKey, JQStock::kClickRefreshCurrentPriceKey),
              [this] { onRefreshedPrice(); });
}

std::shared_ptr<JQOrder> JWTradeForm::makeOrder(const JQOrder* previous) const {
  auto fresh = std::make_shared<JQHOrder>();
  // The next order keeps the type of the one before. A null previous order, or one of another
  // market, fails the cast and leaves the type a new order starts with.
  if (const auto* before = dynamic_cast<const JQHOrder*>(previous)) fresh->setOrderType(before->orderType());
  return fresh;
}

bool JWTradeForm::priceless() const {
  const auto o = order();
  return o && o->orderType() == JQHOrderType::Auction;
}

void JWTradeForm::onOrderType() {
  const auto o = order();
  if (!o) return;
  JWTicketForm::onOrderType();
  // An order with a locked direction, such as the copy the conditional order list opens for
  // editing, keeps its expiry. Otherwise a change of type replaces a date picked earlier: the end
  // of today for a conditional order, none for the others.
  if (!o->directionLock()) {
    o->setTriggerExpired(o->orderType() == JQHOrderType::Conditional && services_.endOfToday ? services_.endOfToday()
                                                                                             : std::nullopt);
  }
}

int JWTradeForm::focusForStock() const {
  // Needs an order, unlike priceless, which tests for one. An auction order skips to the quantity
  // because its price is not used.
  const JQHOrderType type = order()->orderType();
  return type == JQHOrderType::Auction       ? JWTradeFieldQuantity
         : type == JQHOrderType::Conditional ? JWTradeFieldTriggerPrice
                                             : JWTradeFieldPrice;
}

void JWTradeForm::onNoStock() {
  const auto o = order();
  o->setPrice(JQFiveZero());
  o->setQuantity(0);
  if (o->orderType() == JQHOrderType::Conditional) o->setTriggerPrice(JQFiveZero());
}

bool JWTradeForm::completeBeyondPriceAndQuantity() const {
  const auto o = order();
  // The expiry is tested for presence, not for its value; the trigger price must be above zero.
  return o->orderType() != JQHOrderType::Conditional || (o->triggerPrice().isPositive() && o->triggerExpired());
}

std::string* JWTradeForm::extraFieldText(int tag) {
  return tag == JWTradeFieldTriggerPrice ? &triggerPriceText_ : nullptr;
}

// The default serves the price and the trigger price alike, so both are held to what fits in
// thousandths.
tradeform::FieldRule JWTradeForm::ruleFor(int tag) const {
  switch (tag) {
    case JWTradeFieldCode: return tradeform::codeRule(true);
    case JWTradeFieldQuantity: return tradeform::quantityRule();
    default: return tradeform::hongKongPriceRule();
  }
}

void JWTradeForm::applyExtraField(int tag, const std::string& typed) {
  // A negative price becomes zero, which completeBeyondPriceAndQuantity counts as no trigger
  // price.
  if (tag == JWTradeFieldTriggerPrice) order()->setTriggerPrice(std::max(JQFiveZero(), typedPrice(typed)));
}

void JWTradeForm::onTriggerPrice() {
  const auto o = order();
  if (!o) return;
  showPrice(triggerPriceText_, o->triggerPrice());
}

JQFiveZero JWTradeForm::priceStep(bool increase) const {
  const auto o = order();
  if (!o) return JQFiveZero();
  // Without a stock the step is that of the default spread table.
  return JQHOrder::priceStepForStock(o->stock(), o->price(), increase);
}

int64_t JWTradeForm::quantityStep() const {
  const auto o = order();
  // Without an order or a stock the step is 0, and the button's title reads "0".
  return o && o->stock() ? o->stock()->unit() : 0;
}

std::string JWTradeForm::priceStepTitle(bool increase) const { return jwFiveZeroMoneyString(priceStep(increase)); }

std::string JWTradeForm::quantityStepTitle() const { return std::to_string(quantityStep()); }

bool JWTradeForm::choosesFromAnswer(const std::string& trimmed) const {
  // The list of matches must not be empty, since its first stock is taken before any test. "00700"
  // is chosen when that stock's type is 3 or 5; "0700" has four characters and is not.
  const auto& first = matchedStocks().front();
  return trimmed.size() == 5 && (first->stockType() == 3 || first->stockType() == 5);
}

// Set whatever the order's type, not just for conditional orders.
void JWTradeForm::prepareForSend() { order()->setTriggerType(2); }

JWTradeForm::SendRefusal JWTradeForm::refusalBeforeGate() {
  // Judges the shown text, not the price in the order.
  if (order()->orderType() == JQHOrderType::Conditional && triggerPriceText_.empty())
    return SendRefusal::NoTriggerPrice;
  return SendRefusal::None;
}

JWTradeForm::SendRefusal JWTradeForm::send(bool sell, Confirmation confirm) {
  // An empty confirm has to go on as nullptr: wrapped in the lambda below it would look present
  // and throw when called.
  if (!confirm) return sendAny(sell, nullptr);
  return sendAny(sell, [confirm = std::move(confirm)](const std::shared_ptr<JQOrder>& o, std::function<void()> go) {
    confirm(std::static_pointer_cast<JQHOrder>(o), std::move(go));
  });
}

void JWTradeForm::refreshedQuoteArrived(const JQStock* stock) {
  const auto o = order();
  // Stocks are compared by identity, so a late reply for a stock the user has left is dropped.
  if (!o || !stock || o->stock().get() != stock) return;
  // The reply may repeat the stored price, which changes nothing observed.
  onRefreshedPrice();
  updateTradeForm();
  changed();
}

void JWTradeForm::codeFieldDidBeginEditing() {
  std::string text = codeText();
  if (!tradeFormEndsWith(text, ".HK")) return;
  // The same road as the delete key, which cuts a shown ".HK".
  onKeyBoardTouched(JWTradeFieldCode, "", 12);
}

void JWTradeForm::selectLevel(const JQSprite& level, int selection) {
  const auto o = order();
  if (!o || selection < 1 || selection > 3) return;
  // A row whose level has not come yet (or has gone) shows nothing: it
  // takes neither the user's price nor the quantity away.
  if (level.price() == 0) return;
  // An auction order goes without a price: a level gives it its volume only.
  if (selection != 3 && !priceless()) {
    // The level's price counts thousandths: 8050 is a price of 8.05.
    liftRefusal(JWTradeFieldPrice);
    userSetsPrice(JQFiveZero::fromThousandths(JQThousandths(level.price())));
  }
  // Selection 1 passes both tests and sets both fields. For an auction order selection 2 passes
  // neither, so the order stays as it was.
  if (selection != 2) {
    liftRefusal(JWTradeFieldQuantity);
    o->setQuantity(tradeform::clampToInt64(level.volume()));
  }
  updateTradeForm();
  changed();
}
