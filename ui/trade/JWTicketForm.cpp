#include "ui/trade/JWTicketForm.h"

#include <algorithm>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/GlobalPool.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWTradePasswordPrompt.h"
#include "ui/trade/TradeFormText.h"

namespace {

bool ticketFormEndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

JWTicketForm::Services JWTicketForm::defaultServices(int marketType) {
  Services s;
  // The pool runs the search later: it may find the engine that made the
  // ticket ended (the program quitting), and then finds nothing.
  std::weak_ptr<JQAppData> data = JQTradeService::tradeService().appData();
  s.search = [marketType, data](const std::string& pattern) -> std::optional<Stocks> {
    const auto app = data.lock();
    if (!app) return std::nullopt;
    return app->matchedStockWithPattern(pattern, JQAppData::StockFilter::tradableInMarket(marketType));
  };
  s.runInBackground = [](std::function<void()> work) { platform::GlobalPool::execute(std::move(work)); };
  s.tradeManager = [](const std::shared_ptr<JQSubAccount>& account) {
    return JQTradeService::tradeService().tradeManangerForSubAccount(account);
  };
  s.user = [] { return JQAppData::shareInstance()->user(); };
  s.passwordGate = JWTradePasswordPrompt::shared();
  s.confirmsOrders = [] { return platform::UserDefaults::standardUserDefaults().boolForKey(kJWFirmOrder); };
  return s;
}

JWTicketForm::JWTicketForm(Services services)
    : services_(std::move(services)), life_(std::make_shared<JWTicketForm*>(this)) {
  if (!services_.passwordGate) services_.passwordGate = std::make_shared<JWTradePasswordPrompt>(services_.user);
}

void JWTicketForm::setPasswordGate(std::shared_ptr<JQTradePasswordGate> gate) {
  if (gate) services_.passwordGate = std::move(gate);
}

JWTicketForm::~JWTicketForm() {
  editResponseToken_ = {};
  makeResponseToken_ = {};
  // Answers and kept actions still on their way find nothing.
  *life_ = nullptr;
  life_.reset();
  for (const auto& path : observedPaths_) removeObserver(this, path);
}

bool JWTicketForm::keyHoldsObservable(std::string_view key) const { return key == kOrderKey || key == kSubAccountKey; }

std::shared_ptr<platform::Observable> JWTicketForm::observableForKey(std::string_view key) const {
  if (key == kOrderKey) return order_;
  if (key == kSubAccountKey) return subAccount_;
  return nullptr;
}

void JWTicketForm::observeSelf(const std::string& keyPath, std::function<void()> reaction) {
  observedPaths_.emplace_back(keyPath);
  addObserver(this, keyPath, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
              [this, reaction = std::move(reaction)](const platform::ObservedChange&) {
                reaction();
                updateTradeForm();
                changed();
              });
}

void JWTicketForm::start() {
  if (started_) return;
  started_ = true;
  editResponseToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderEditResponse, nullptr, [this](const platform::Notification& n) { onEditResponse(n); });
  makeResponseToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderMakeResponse, nullptr, [this](const platform::Notification& n) { onMakeResponse(n); });
  // Each reaction runs once now, in this order.
  using platform::keyPath;
  observeSelf(kOrderKey, [this] { onOrder(); });
  observeSelf(typeKeyPath(), [this] { onOrderType(); });
  observeSelf(keyPath(kOrderKey, JQOrder::kStockKey), [this] { onStock(); });
  observeSelf(keyPath(kOrderKey, JQOrder::kPriceKey), [this] { onPrice(); });
  observeSelf(keyPath(kOrderKey, JQOrder::kQuantityKey), [this] { onQuantity(); });
  observeSelf(keyPath(kOrderKey, JQOrder::kDirectionLockKey), [this] { onDirectionLock(); });
  observeSelf(keyPath(kOrderKey, JQOrder::kStockKey, JQStock::kPriceKey), [this] { onLivePrice(); });
  registerMarketObservations();
  observeSelf(keyPath(kSubAccountKey, JQSubAccount::kPositionsKey), [this] { onPositions(); });
  // Funds coming back (a cancel, a fill) move the maximum to buy.
  observeSelf(keyPath(kSubAccountKey, JQSubAccount::kPuchasingPowerKey), [] {});
  observeSelf(keyPath(kSubAccountKey, JQSubAccount::kOrdersKey), [this] { onOrders(); });
}

void JWTicketForm::setAnyOrder(std::shared_ptr<JQOrder> order) {
  if (order == order_ && order) return;
  willChangeValueForKey(kOrderKey);
  order_ = std::move(order);
  didChangeValueForKey(kOrderKey);
}

void JWTicketForm::takeOrder(std::shared_ptr<JQOrder> order) {
  if (order && !ownsKindOf(*order)) {
    LOG_WARN("the ticket takes no order of another market");
    order = nullptr;
  }
  setAnyOrder(std::move(order));
}

void JWTicketForm::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  if (subAccount == subAccount_) return;
  willChangeValueForKey(kSubAccountKey);
  subAccount_ = std::move(subAccount);
  didChangeValueForKey(kSubAccountKey);
}

void JWTicketForm::resetOrder() {
  auto fresh = makeOrder(order_.get());
  priceText_.clear();
  setAnyOrder(std::move(fresh));
}

// --- reactions ---

void JWTicketForm::onOrder() {
  // Answers asked for another order must not reach this one.
  staleSearches();
  // A new order refills every field.
  refusals_.clear();
  if (!order_) resetOrder();
}

void JWTicketForm::onStock() {
  if (!order_) return;
  auto stock = order_->stock();
  const bool otherStock = stock != shownStock_.lock();
  const bool sameOrder = shownOrder_.lock() == order_;
  // A new stock: answers for the old code and its first price no longer apply,
  // and the form is refilled for it.
  if (otherStock || !stock) staleSearches();
  if (otherStock) refusals_.clear();
  shownStock_ = stock;
  shownOrder_ = order_;
  shouldUseClickRefreshPrice_ = false;
  starterPrice_ = false;
  // The price the order held was the stock's before: it goes, so that an
  // order never leaves at another stock's price while the new one has no
  // quote yet. An order handed to the ticket keeps the price it brings.
  if (otherStock && sameOrder && !order_->directionLock()) order_->setPrice(JQFiveZero());
  if (!stock) {
    codeText_ = order_->symbol();
    onNoStock();
    if (onFocus_) onFocus_(JWTicketFieldCode);
    return;
  }
  if (!order_->directionLock()) order_->setQuantity(stock->unit() ? stock->unit() : 200);
  if (onFocus_) onFocus_(focusForStock());
  if (!order_->directionLock()) codeText_ = stock->symbol();
  // The new stock's first price, when it is known already.
  onLivePrice();
}

JQFiveZero JWTicketForm::typedPrice(const std::string& text) {
  // The field's rule lets through only what reads exactly ("12." included).
  return JQFiveZero::parse(text).value_or(JQFiveZero());
}

void JWTicketForm::showPrice(std::string& text, JQFiveZero value) {
  if (text.find('.') != std::string::npos && typedPrice(text) == value) return;
  if (!value.isZero()) {
    text = jwFiveZeroMinimalFractionString(value);
  } else if (text != "0") {
    text.clear();
  }
}

void JWTicketForm::onPrice() {
  if (order_) showPrice(priceText_, order_->price());
}

void JWTicketForm::onOrderType() {
  if (!order_) return;
  if (priceless()) {
    order_->setPrice(JQFiveZero());
  } else {
    onPrice();
  }
}

void JWTicketForm::onQuantity() {
  if (!order_) return;
  quantityText_ = order_->quantity() == 0 ? std::string() : jwString(order_->quantity());
}

void JWTicketForm::onDirectionLock() {
  // Locking or unlocking changes who may choose the stock.
  staleSearches();
  if (!order_) return;
  if (order_->directionLock()) symbolsListShown_ = false;
  codeText_ = order_->symbol();
}

void JWTicketForm::onLivePrice() {
  if (!order_ || shouldUseClickRefreshPrice_ || priceless() || order_->directionLock()) return;
  auto stock = order_->stock();
  if (!stock || starterPrice_ || stock->price() == 0) return;
  order_->setPrice(JQFiveZero::fromThousandths(JQThousandths(stock->price())));
  starterPrice_ = true;
}

void JWTicketForm::onRefreshedPrice() {
  if (!order_ || !shouldUseClickRefreshPrice_) return;
  // The live fill's guards: a price being modified, or an auction order's
  // absent price, is never replaced by a quote.
  if (order_->directionLock() || priceless()) return;
  auto stock = order_->stock();
  if (!stock || starterPrice_ || stock->clickRefreshCurrentPrice() == 0) return;
  order_->setPrice(JQFiveZero::fromThousandths(JQThousandths(stock->clickRefreshCurrentPrice())));
  starterPrice_ = true;
}

void JWTicketForm::onPositions() {
  // The maximum to sell follows with every reaction (updateTradeForm).
}

void JWTicketForm::onOrders() { todayOrderCount_ = subAccount_ ? subAccount_->orders().size() : 0; }

void JWTicketForm::updateTradeForm() {
  dropStaleRefusals();
  if (!order_) {
    buyEnabled_ = sellEnabled_ = false;
    return;
  }
  bool complete = priceless() ? order_->quantity() > 0 : order_->price().isPositive() && order_->quantity() > 0;
  if (!completeBeyondPriceAndQuantity()) complete = false;
  if (order_->directionLock()) {
    buyEnabled_ = complete && !order_->isSell();
    sellEnabled_ = complete && order_->isSell();
  } else {
    buyEnabled_ = sellEnabled_ = complete;
  }
  // A field that holds a refused key is not what the user meant yet.
  if (!refusals_.empty()) buyEnabled_ = sellEnabled_ = false;
  // The maxima are those of the order's own code, in whole lots of its
  // stock; where the lot is not known without the stock, they are 0.
  const bool lotKnown = order_->stock() || (lotKnownWithoutStock() && !order_->code().empty());
  maxBuy_ = subAccount_ && lotKnown && maxBuyKnown() ? subAccount_->maxBuyForOrder(*order_) : 0;
  maxSell_ = subAccount_ && lotKnown ? subAccount_->maxSellForOrder(*order_) : 0;
}

void JWTicketForm::changed() {
  if (dropStaleRefusals()) updateTradeForm();
  if (onChange_) onChange_();
}

bool JWTicketForm::dropStaleRefusals() {
  bool dropped = false;
  for (auto it = refusals_.begin(); it != refusals_.end();) {
    const std::string* text = fieldText(it->first);
    if (text && *text == it->second) {
      ++it;
    } else {
      it = refusals_.erase(it);
      dropped = true;
    }
  }
  return dropped;
}

void JWTicketForm::refuseKey(int tag) {
  // What follows would join the characters before the refused key into a
  // number never typed: the field refuses on until the user takes it back.
  if (const std::string* text = fieldText(tag)) refusals_[tag] = *text;
  LOG_VERBOSE("a key is refused on the field tagged {}", tag);
  updateTradeForm();
  changed();
  if (onRefused_) onRefused_(tag);
}

std::string JWTicketForm::maxBuyText() const { return jwKMBString(maxBuy_); }
std::string JWTicketForm::maxSellText() const { return jwKMBString(maxSell_); }

// --- the user's input ---

void JWTicketForm::userSetsPrice(JQFiveZero price) {
  if (!order_) return;
  // What the user chose stays: a first price arriving later does not replace it.
  starterPrice_ = true;
  order_->setPrice(price);
}

bool JWTicketForm::closedField(int tag) const {
  // The price field of an order that goes without a price takes nothing,
  // whichever way the keys come (a field that kept the focus, a paste).
  return tag == JWTicketFieldPrice && priceless();
}

std::string* JWTicketForm::fieldText(int tag) {
  switch (tag) {
    case JWTicketFieldCode: return &codeText_;
    case JWTicketFieldPrice: return &priceText_;
    case JWTicketFieldQuantity: return &quantityText_;
    default: return extraFieldText(tag);
  }
}

void JWTicketForm::onKeyBoardTouched(int tag, const std::string& title, int index) {
  if (!order_ || closedField(tag)) return;
  std::string* text = fieldText(tag);
  if (!text) return;
  const auto rule = ruleFor(tag);
  if (index <= kJWKeyDoubleZero) {
    if (title.empty()) return;
    if (refusing(tag)) return refuseKey(tag);
    const std::string next = *text + rule.normalized(title);
    if (!rule.accepts(next)) return refuseKey(tag);
    *text = next;
  } else if (index == kJWKeyPoint) {
    // A point only where a price has none yet: anywhere else the digits after
    // it would join those before it.
    if (refusing(tag) || rule.kind != tradeform::FieldKind::Price || text->find('.') != std::string::npos)
      return refuseKey(tag);
    const std::string next = *text + ".";
    if (!rule.accepts(next)) return refuseKey(tag);
    *text = next;
  } else if (index == kJWKeyDelete) {
    if (refusing(tag)) {
      // Takes the refused keys back; what the field shows stays.
      liftRefusal(tag);
      updateTradeForm();
      changed();
      return;
    }
    const auto hk = text->find(".HK");
    if (hk != std::string::npos) {
      *text = text->substr(0, hk);
      changed();
      return;
    }
    if (!text->empty()) text->pop_back();
  } else if (index == kJWKeyClear) {
    liftRefusal(tag);
    text->clear();
  } else {
    // Close, and the keyboard switches sent as a field is entered, change no
    // text; on the code field they run the code entry, except close.
    if (tag == JWTicketFieldCode && index != kJWKeyClose) codeEntry(codeText_);
    updateTradeForm();
    changed();
    return;
  }
  applyField(tag);
}

void JWTicketForm::applyField(int tag) {
  switch (tag) {
    case JWTicketFieldPrice: {
      const std::string typed = priceText_;
      userSetsPrice(typedPrice(typed));
      priceText_ = typed;
      break;
    }
    case JWTicketFieldQuantity:
      order_->setQuantity(tradeform::quantityOfText(quantityText_));
      break;
    case JWTicketFieldCode:
      codeEntry(codeText_);
      break;
    default:
      if (std::string* text = fieldText(tag)) {
        const std::string typed = *text;
        applyExtraField(tag, typed);
        *text = typed;
      }
      break;
  }
  updateTradeForm();
  changed();
}

bool JWTicketForm::wouldTake(int tag, std::size_t location, std::size_t length, const std::string& replacement) {
  const std::string* text = fieldText(tag);
  if (!order_ || !text || closedField(tag) || refusing(tag)) return false;
  const auto rule = ruleFor(tag);
  if (!rule.acceptsTyped(replacement)) return false;
  return rule.accepts(tradeform::replacedText(*text, location, length, rule.normalized(replacement)));
}

bool JWTicketForm::replaceText(int tag, std::size_t location, std::size_t length, const std::string& replacement) {
  if (!order_) return false;
  std::string* text = closedField(tag) ? nullptr : fieldText(tag);
  if (!text) {
    // A field that takes no typing (a picked date, a closed price) says so;
    // it has no text to hold a refusal in.
    if (!replacement.empty() && onRefused_) onRefused_(tag);
    return false;
  }
  const bool deleting = replacement.empty();
  if (refusing(tag)) {
    // Whatever is typed now would stand beside the refused key, in the user's
    // sequence if not on the screen.
    if (!deleting) {
      refuseKey(tag);
      return false;
    }
    // A delete takes the refused keys back: at the caret it leaves what the
    // field shows; a selection goes, as the refused key would have replaced it.
    liftRefusal(tag);
    if (length <= 1) {
      updateTradeForm();
      changed();
      return true;
    }
  }
  // Backspace at the end is the delete key, with its rule for a shown ".HK".
  if (deleting && length == 1 && location + 1 == text->size()) {
    onKeyBoardTouched(tag, "", kJWKeyDelete);
    return true;
  }
  const auto rule = ruleFor(tag);
  const std::string next = tradeform::replacedText(*text, location, length, rule.normalized(replacement));
  if (!rule.acceptsTyped(replacement) || !rule.accepts(next)) {
    // A key holds the field; a paste or an input method's phrase refused
    // whole is only told: none of it went in, so nothing typed next stands
    // beside a part of it.
    if (tradeform::characterCount(replacement) == 1) {
      refuseKey(tag);
    } else if (onRefused_) {
      onRefused_(tag);
    }
    return false;
  }
  if (next == *text) return false;
  liftRefusal(tag);
  *text = next;
  applyField(tag);
  return true;
}

void JWTicketForm::codeFieldDidEndEditing() {
  if (!order_) return;
  const auto stock = order_->stock();
  if (!stock || codeText_ != stock->code() || codeText_ == stock->symbol()) return;
  codeText_ = stock->symbol();
  updateTradeForm();
  changed();
}

void JWTicketForm::stepPrice(bool increase) {
  // An order that goes without a price has none to step, whatever a
  // covered button or a stale tap asks.
  if (!order_ || priceless()) return;
  const JQFiveZero price = order_->price();
  const JQFiveZero step = priceStep(increase);
  if (!step.isPositive()) return;
  liftRefusal(JWTicketFieldPrice);
  if (increase) {
    userSetsPrice(price + step);
  } else if (price > step) {
    userSetsPrice(price - step);
  }
  updateTradeForm();
  changed();
}

void JWTicketForm::stepQuantity(bool increase) {
  if (!order_) return;
  const int64_t step = quantityStep();
  if (step <= 0) return;
  liftRefusal(JWTicketFieldQuantity);
  if (increase) {
    order_->setQuantity(order_->quantity() + step);
  } else if (order_->quantity() >= step) {
    order_->setQuantity(order_->quantity() - step);
  }
  updateTradeForm();
  changed();
}

void JWTicketForm::takeMaxBuy() {
  if (!order_) return;
  liftRefusal(JWTicketFieldQuantity);
  order_->setQuantity(tradeform::clampToInt64(maxBuy_));
  updateTradeForm();
  changed();
}

void JWTicketForm::takeMaxSell() {
  if (!order_) return;
  liftRefusal(JWTicketFieldQuantity);
  order_->setQuantity(tradeform::clampToInt64(maxSell_));
  updateTradeForm();
  changed();
}

void JWTicketForm::selectPresetQuantity(uint64_t quantity) {
  if (!order_) return;
  liftRefusal(JWTicketFieldQuantity);
  order_->setQuantity(tradeform::clampToInt64(quantity));
  updateTradeForm();
  changed();
}

void JWTicketForm::chooseStock(const std::shared_ptr<JQStock>& stock) {
  symbolsListShown_ = false;
  if (order_ && stock && !order_->directionLock()) order_->setStock(stock);
  changed();
}

// --- code search ---

void JWTicketForm::codeEntry(const std::string& text) {
  if (order_->directionLock()) return;
  const std::string trimmed = tradeform::trimmed(text);
  // The order carries the code the field shows; a chosen stock whose code it
  // no longer is goes, so name, price and maxima never belong to another code.
  std::string code = trimmed;
  if (ticketFormEndsWith(code, ".HK")) code.resize(code.size() - 3);
  order_->setSymbol(text);
  order_->setCode(code);
  // Letting the stock go keeps the name it brought: it goes with the stock.
  if (auto stock = order_->stock(); stock && trimmed != stock->code() && trimmed != stock->symbol()) {
    order_->setStock(nullptr);
    order_->setName({});
  }
  if (trimmed.empty()) {
    symbolsListShown_ = false;
    staleSearches();
    order_->setStock(nullptr);
    return;
  }
  symbolsListShown_ = true;
  searchCode(trimmed);
}

void JWTicketForm::searchCode(const std::string& trimmed) {
  const uint64_t number = ++searchNumber_;
  if (!services_.search || !services_.runInBackground) return;
  lastSearch_ = number;
  std::weak_ptr<JWTicketForm*> life = life_;
  auto search = services_.search;
  services_.runInBackground([life, search, trimmed, number] {
    auto result = search(trimmed);
    platform::mainQueue()->async([life, trimmed, number, result = std::move(result)]() mutable {
      auto alive = life.lock();
      if (!alive || !*alive) return;  // the ticket is gone
      (*alive)->applySearch(number, trimmed, std::move(result));
    });
  });
}

void JWTicketForm::applySearch(uint64_t number, const std::string& trimmed, std::optional<Stocks> result) {
  answeredSearch_ = std::max(answeredSearch_, number);
  if (number != searchNumber_) {
    LOG_VERBOSE("a stale stock search answer for \"{}\" is dropped", trimmed);
    return;
  }
  matchedStocks_ = result ? std::move(*result) : Stocks{};
  if (order_ && !order_->directionLock() && !matchedStocks_.empty() && matchedStocks_.front() &&
      tradeform::trimmed(codeText_) == trimmed && choosesFromAnswer(trimmed)) {
    symbolsListShown_ = false;
    order_->setStock(matchedStocks_.front());
  }
  changed();
}

// --- a refused modification ---

void JWTicketForm::keepForRejection(const JQOrder& sent) {
  // A copy as sent: the manager puts the working order's values back into
  // the object it sent when the broker refuses, and sends a market order's
  // price as none.
  auto kept = std::static_pointer_cast<JQOrder>(sent.copy());
  kept->setOldQuantity(sent.oldQuantity());
  // The stock the ticket showed, live, not a copy of it.
  kept->setStock(sent.stock());
  if (sent.orderID().empty()) {
    sentEdit_.reset();
    sentMakes_.push_back(std::move(kept));
  } else {
    sentEdit_ = std::move(kept);
  }
}

bool JWTicketForm::untouched() const {
  return order_ && !order_->stock() && order_->code().empty() && order_->symbol().empty() && !order_->directionLock() &&
         order_->quantity() == 0 && order_->price().isZero();
}

void JWTicketForm::onEditResponse(const platform::Notification& notification) {
  if (!sentEdit_) return;
  auto answered = notification.userInfo.getObject<JQOrder>(kJQKeyOrder);
  if (!answered || answered->orderID() != sentEdit_->orderID()) return;
  auto sent = std::move(sentEdit_);
  sentEdit_.reset();
  restoreRefused(std::move(sent), notification);
}

void JWTicketForm::onMakeResponse(const platform::Notification& notification) {
  if (sentMakes_.empty() || !subAccount_ || notification.object != subAccount_.get()) return;
  // Answers come in the order the orders went, but one the manager drops
  // (a cut reply) never comes: with more than one on its way, which order
  // an answer is for is not known, and none is put back.
  if (sentMakes_.size() > 1) {
    sentMakes_.clear();
    return;
  }
  auto sent = std::move(sentMakes_.front());
  sentMakes_.clear();
  restoreRefused(std::move(sent), notification);
}

void JWTicketForm::restoreRefused(std::shared_ptr<JQOrder> sent, const platform::Notification& notification) {
  if (notification.userInfo.getInt64(kJQResponseResultCode).value_or(0) == 0) return;
  // Refused: what the user asked for comes back for correction, unless the
  // form holds something new of theirs by now (the alert still tells).
  if (!untouched() || !ownsKindOf(*sent)) return;
  if (auto text = notification.userInfo.getString(kJQResponseErrorMessage)) sent->setLastError(*text);
  const JQFiveZero price = sent->price();
  const int64_t quantity = sent->quantity();
  setAnyOrder(sent);
  // Taking the order ran the reactions of a new stock (one lot, the first
  // price): the order is put back as it went.
  sent->setQuantity(quantity);
  sent->setPrice(price);
  priceText_ = price.isZero() ? std::string() : jwFiveZeroMinimalFractionString(price);
  starterPrice_ = true;
  updateTradeForm();
  changed();
  if (onRestored_) onRestored_();
}

// --- sending ---

JWTicketForm::SendRefusal JWTicketForm::sendAny(bool sell, AnyConfirmation confirm) {
  if (!order_) return SendRefusal::None;
  if (anyRefusing()) {
    // The buttons are off meanwhile; a press that comes anyway sends nothing.
    LOG_INFO("an order whose field holds a refused key is not sent");
    return SendRefusal::None;
  }
  order_->setSide(sell ? JQOrderSideSell : JQOrderSideBuy);
  prepareForSend();
  if (order_->quantity() < order_->successQuantity()) return SendRefusal::BelowFilledQuantity;
  if (const auto refusal = refusalBeforeGate(); refusal != SendRefusal::None) return refusal;
  // What the wire cannot carry is refused here, before the password is asked
  // for, rather than wrapped or cut on the way out.
  refusalText_.clear();
  if (auto manager = services_.tradeManager ? services_.tradeManager(subAccount_) : nullptr) {
    if (auto why = manager->orderRefusal(*order_)) {
      refusalText_ = *why;
      LOG_INFO("an order the trade manager cannot send is refused: {}", refusalText_);
      return SendRefusal::Unsendable;
    }
  }

  auto user = services_.user ? services_.user() : nullptr;
  if (!user) {
    LOG_WARN("an order without a logged-in user is not sent");
    return SendRefusal::None;
  }
  // The same order pressed again while it waits for the password adds
  // nothing: once the password is given it is confirmed, and goes, once.
  if (gatedOrder_.lock() == order_ && !gateMarker_.expired()) {
    LOG_INFO("an order already waiting for the trade password is not kept twice");
    return SendRefusal::None;
  }
  // The gate may keep this action until a password is accepted; it holds the
  // form weakly, so a ticket that is gone sends nothing, and it sends the
  // order the user asked for, not whatever the form shows by then.
  std::weak_ptr<JWTicketForm*> life = life_;
  auto order = order_;
  // Alive while the gate keeps the action (dropped or run, it goes).
  auto marker = std::make_shared<char>(0);
  gateMarker_ = marker;
  gatedOrder_ = order;
  auto sendStep = [life, order] {
    auto alive = life.lock();
    if (!alive || !*alive) return;
    JWTicketForm& form = **alive;
    if (form.order_ != order) return;  // the form moved on to another order
    auto manager = form.services_.tradeManager ? form.services_.tradeManager(form.subAccount_) : nullptr;
    // What cannot go now (no manager, the trade connection down since the
    // button was tapped) is told at once, and the ticket keeps the order.
    std::optional<std::string> why;
    if (!manager)
      why = "没有可用的交易通道";
    else
      why = manager->orderRefusal(*order);
    if (why) {
      LOG_WARN("an order is not sent: {}", *why);
      if (form.onNotSent_) form.onNotSent_(*why);
      return;
    }
    LOG_WARN("Order Make: {}", order->description());
    form.keepForRejection(*order);
    manager->orderMake(order);
    form.resetOrder();
    if (form.onSent_) form.onSent_();
  };
  services_.passwordGate->checkOrderPasswordSubAccount(
      subAccount_, [life, order, sendStep, confirm = std::move(confirm), marker] {
        static_cast<void>(marker);  // alive as long as the gate keeps this action
        auto alive = life.lock();
        if (!alive || !*alive) return;
        JWTicketForm& form = **alive;
        if (form.order_ != order) return;
        if (form.services_.confirmsOrders && form.services_.confirmsOrders() && confirm) {
          confirm(order, sendStep);
        } else {
          sendStep();
        }
      });
  return SendRefusal::None;
}
