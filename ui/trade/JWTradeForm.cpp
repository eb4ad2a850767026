#include "ui/trade/JWTradeForm.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <limits>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "platform/GlobalPool.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/TradeFormText.h"
#include "ui/trade/JWTradeExpiryWindow.h"

namespace {

constexpr int kTradeFormAuctionType = 1;
constexpr int kTradeFormConditionalType = 5;
// The longest texts the price and quantity fields take.
constexpr std::size_t kTradeFormPriceTextMax = 7;
constexpr int64_t kTradeFormPriceIntegerMax = 9999;
constexpr std::size_t kTradeFormQuantityTextMax = 10;

bool tradeFormEndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A price in thousandths in the order's five-zero units.
int64_t tradeFormFiveZeroOfThousandths(uint32_t thousandths) { return static_cast<int64_t>(thousandths) * 100; }

}  // namespace

JWTradeForm::Services JWTradeForm::defaultServices() {
  Services s;
  s.search = [](const std::string& pattern) {
    return JQAppData::shareInstance()->matchedStockWithPattern(pattern, JQAppData::StockFilter::tradableInMarket(0));
  };
  s.runInBackground = [](std::function<void()> work) { platform::GlobalPool::execute(std::move(work)); };
  s.tradeManager = [](const std::shared_ptr<JQSubAccount>& account) {
    return JQTradeService::tradeService().tradeManangerForSubAccount(account);
  };
  s.user = [] { return JQAppData::shareInstance()->user(); };
  s.confirmsOrders = [] { return platform::UserDefaults::standardUserDefaults().boolForKey(kJWFirmOrder); };
  s.endOfToday = []() -> std::optional<double> {
    // Before the server told its time, the device's clock is the best guess.
    const auto now = JQAppData::shareInstance()->serverTime().value_or(static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(platform::clock()->wallNow().time_since_epoch()).count()));
    return JWTradeExpiryWindow(static_cast<int64_t>(now)).endOfToday();
  };
  return s;
}

JWTradeForm::JWTradeForm(Services services)
    : services_(std::move(services)), life_(std::make_shared<JWTradeForm*>(this)) {}

JWTradeForm::~JWTradeForm() {
  // Answers and kept actions still on their way find nothing.
  *life_ = nullptr;
  life_.reset();
  for (const auto& path : observedPaths_) removeObserver(this, path);
}

bool JWTradeForm::keyHoldsObservable(std::string_view key) const { return key == "order" || key == "subAccount"; }

std::shared_ptr<platform::Observable> JWTradeForm::observableForKey(std::string_view key) const {
  if (key == "order") return order_;
  if (key == "subAccount") return subAccount_;
  return nullptr;
}

void JWTradeForm::observeSelf(const char* keyPath, platform::ObservingOptions options, void (JWTradeForm::*reaction)()) {
  observedPaths_.emplace_back(keyPath);
  addObserver(this, keyPath, options | platform::ObservingOptions::Initial, [this, reaction](const platform::ObservedChange&) {
    (this->*reaction)();
    updateTradeForm();
    changed();
  });
}

void JWTradeForm::start() {
  if (started_) return;
  started_ = true;
  using platform::ObservingOptions;
  observeSelf("order", ObservingOptions::New, &JWTradeForm::onOrder);
  observeSelf("order.orderType", ObservingOptions::New, &JWTradeForm::onOrderType);
  observeSelf("order.stock", ObservingOptions::New, &JWTradeForm::onStock);
  observeSelf("order.price", ObservingOptions::New, &JWTradeForm::onPrice);
  observeSelf("order.quantity", ObservingOptions::New, &JWTradeForm::onQuantity);
  observeSelf("order.directionLock", ObservingOptions::New, &JWTradeForm::onDirectionLock);
  observeSelf("order.triggerPrice", ObservingOptions::New, &JWTradeForm::onTriggerPrice);
  observeSelf("order.stock.price", ObservingOptions::New, &JWTradeForm::onLivePrice);
  observeSelf("order.stock.clickRefreshCurrentPrice", ObservingOptions::New, &JWTradeForm::onRefreshedPrice);
  observeSelf("subAccount.positions", ObservingOptions::New, &JWTradeForm::onPositions);
  observeSelf("subAccount.orders", ObservingOptions::New, &JWTradeForm::onOrders);
}

void JWTradeForm::setOrder(std::shared_ptr<JQHOrder> order) {
  if (order == order_ && order) return;
  willChangeValueForKey("order");
  order_ = std::move(order);
  didChangeValueForKey("order");
}

void JWTradeForm::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  if (subAccount == subAccount_) return;
  willChangeValueForKey("subAccount");
  subAccount_ = std::move(subAccount);
  didChangeValueForKey("subAccount");
}

void JWTradeForm::resetOrder() {
  auto fresh = std::make_shared<JQHOrder>();
  if (order_) fresh->setOrderType(order_->orderType());
  setOrder(std::move(fresh));
}

void JWTradeForm::setShouldUseClickRefreshPrice(bool use) { shouldUseClickRefreshPrice_ = use; }

// --- reactions ---

void JWTradeForm::onOrder() {
  // Answers asked for another order must not reach this one.
  staleSearches();
  if (!order_) resetOrder();
}

void JWTradeForm::onOrderType() {
  if (!order_) return;
  if (order_->orderType() == kTradeFormAuctionType) {
    order_->setPrice(0);
  } else {
    onPrice();
  }
  if (!order_->directionLock()) {
    order_->setTriggerExpired(order_->orderType() == kTradeFormConditionalType && services_.endOfToday
                                  ? services_.endOfToday()
                                  : std::nullopt);
  }
}

void JWTradeForm::onStock() {
  if (!order_) return;
  auto stock = order_->stock();
  // A new stock: answers for the old code and its first price no longer apply.
  if (stock != shownStock_.lock() || !stock) staleSearches();
  shownStock_ = stock;
  shouldUseClickRefreshPrice_ = false;
  if (stock) {
    if (!order_->directionLock()) order_->setQuantity(stock->unit() ? stock->unit() : 200);
    starterPrice_ = false;
    if (onFocus_) {
      const int type = order_->orderType();
      onFocus_(type == kTradeFormAuctionType        ? JWTradeFieldQuantity
               : type == kTradeFormConditionalType ? JWTradeFieldTriggerPrice
                                                    : JWTradeFieldPrice);
    }
    maxSell_ = subAccount_ ? subAccount_->maxSellForOrder(*order_) : 0;
    if (!order_->directionLock()) codeText_ = stock->symbol();
  } else {
    codeText_.clear();
    order_->setPrice(0);
    order_->setQuantity(0);
    if (order_->orderType() == kTradeFormConditionalType) order_->setTriggerPrice(0);
    maxBuy_ = 0;
    maxSell_ = 0;
    starterPrice_ = false;
    if (onFocus_) onFocus_(JWTradeFieldCode);
  }
}

void JWTradeForm::onPrice() {
  if (!order_) return;
  const int64_t price = order_->price();
  // A text being typed ("12.", "1.50") stays while it means the same price.
  if (priceText_.find('.') != std::string::npos && jwFiveZeroNumber(priceText_) == price) return;
  if (price != 0) {
    priceText_ = jwFiveZeroMinimalFractionString(price);
  } else if (priceText_ != "0") {
    priceText_.clear();
  }
}

void JWTradeForm::onQuantity() {
  if (!order_) return;
  quantityText_ = order_->quantity() == 0 ? std::string() : jwString(order_->quantity());
}

void JWTradeForm::onTriggerPrice() {
  if (!order_) return;
  const auto trigger = static_cast<int64_t>(std::min<uint64_t>(order_->triggerPrice(), std::numeric_limits<int64_t>::max()));
  if (triggerPriceText_.find('.') != std::string::npos && jwFiveZeroNumber(triggerPriceText_) == trigger) return;
  if (trigger != 0) {
    triggerPriceText_ = jwFiveZeroMinimalFractionString(trigger);
  } else if (triggerPriceText_ != "0") {
    triggerPriceText_.clear();
  }
}

void JWTradeForm::onDirectionLock() {
  // Locking or unlocking changes who may choose the stock.
  staleSearches();
  if (order_ && order_->directionLock()) symbolsListShown_ = false;
}

void JWTradeForm::onLivePrice() {
  if (!order_ || shouldUseClickRefreshPrice_ || order_->orderType() == kTradeFormAuctionType) return;
  auto stock = order_->stock();
  if (!stock || starterPrice_ || stock->price() == 0 || order_->directionLock()) return;
  order_->setPrice(tradeFormFiveZeroOfThousandths(stock->price()));
  starterPrice_ = true;
}

void JWTradeForm::onRefreshedPrice() {
  if (!order_ || !shouldUseClickRefreshPrice_) return;
  // The live fill's guards: a price being modified, or an auction order's
  // absent price, is never replaced by a quote.
  if (order_->directionLock() || order_->orderType() == kTradeFormAuctionType) return;
  auto stock = order_->stock();
  if (!stock || starterPrice_ || stock->clickRefreshCurrentPrice() == 0) return;
  order_->setPrice(tradeFormFiveZeroOfThousandths(stock->clickRefreshCurrentPrice()));
  starterPrice_ = true;
}

void JWTradeForm::onPositions() { maxSell_ = subAccount_ && order_ ? subAccount_->maxSellForOrder(*order_) : 0; }

void JWTradeForm::onOrders() { todayOrderCount_ = subAccount_ ? subAccount_->orders().size() : 0; }

void JWTradeForm::updateTradeForm() {
  if (!order_) {
    buyEnabled_ = sellEnabled_ = false;
    return;
  }
  const bool auction = order_->orderType() == kTradeFormAuctionType;
  bool complete = auction ? order_->quantity() > 0 : order_->price() > 0 && order_->quantity() > 0;
  if (order_->orderType() == kTradeFormConditionalType && (order_->triggerPrice() == 0 || !order_->triggerExpired()))
    complete = false;
  if (order_->directionLock()) {
    buyEnabled_ = complete && !order_->isSell();
    sellEnabled_ = complete && order_->isSell();
  } else {
    buyEnabled_ = sellEnabled_ = complete;
  }
  if (order_->stock()) maxBuy_ = subAccount_ ? subAccount_->maxBuyForOrder(*order_) : 0;
}

void JWTradeForm::changed() {
  if (onChange_) onChange_();
}

std::string JWTradeForm::maxBuyText() const { return jwKMBString(maxBuy_); }
std::string JWTradeForm::maxSellText() const { return jwKMBString(maxSell_); }

// --- the user's input ---

void JWTradeForm::userSetsPrice(int64_t price) {
  if (!order_) return;
  // What the user chose stays: a first price arriving later does not replace it.
  starterPrice_ = true;
  order_->setPrice(price);
}

void JWTradeForm::onKeyBoardTouched(int tag, const std::string& title, int index) {
  if (!order_) return;
  std::string* text = tag == JWTradeFieldCode           ? &codeText_
                      : tag == JWTradeFieldPrice        ? &priceText_
                      : tag == JWTradeFieldQuantity     ? &quantityText_
                      : tag == JWTradeFieldTriggerPrice ? &triggerPriceText_
                                                        : nullptr;
  if (!text) return;
  const bool priceLike = tag == JWTradeFieldPrice || tag == JWTradeFieldTriggerPrice;
  if (index <= 10) {
    if (title.empty()) return;
    const std::string next = *text + title;
    if (priceLike && (tradeform::integerPart(next) > kTradeFormPriceIntegerMax || next.size() > kTradeFormPriceTextMax))
      return;
    if (tag == JWTradeFieldQuantity && text->size() > kTradeFormQuantityTextMax) return;
    *text = next;
  } else if (index == 11) {
    if (!priceLike || text->empty() || text->find('.') != std::string::npos) return;
    *text += ".";
  } else if (index == 12) {
    const auto hk = text->find(".HK");
    if (hk != std::string::npos) {
      *text = text->substr(0, hk);
      changed();
      return;
    }
    if (!text->empty()) text->pop_back();
  } else if (index == 13) {
    text->clear();
  } else {
    // Close, and the keyboard switches, change no text.
    return;
  }
  switch (tag) {
    case JWTradeFieldPrice: {
      const std::string typed = priceText_;
      userSetsPrice(jwFiveZeroNumber(typed));
      priceText_ = typed;
      break;
    }
    case JWTradeFieldQuantity: {
      const std::string typed = quantityText_;
      order_->setQuantity(tradeform::quantityOfText(typed));
      break;
    }
    case JWTradeFieldTriggerPrice: {
      const std::string typed = triggerPriceText_;
      order_->setTriggerPrice(static_cast<uint64_t>(std::max<int64_t>(0, jwFiveZeroNumber(typed))));
      triggerPriceText_ = typed;
      break;
    }
    case JWTradeFieldCode:
      codeEntry(codeText_);
      break;
    default:
      break;
  }
  updateTradeForm();
  changed();
}

void JWTradeForm::codeFieldDidBeginEditing() {
  if (tradeFormEndsWith(codeText_, ".HK")) codeText_.resize(codeText_.size() - 3);
  changed();
}

void JWTradeForm::stepPrice(bool increase) {
  if (!order_ || !order_->stock()) return;
  const int64_t price = order_->price();
  const int64_t step = JQHOrder::priceStepForStock(order_->stock(), static_cast<uint64_t>(std::max<int64_t>(0, price)), increase);
  if (step <= 0) return;
  if (increase) {
    userSetsPrice(price + step);
  } else if (price > step) {
    userSetsPrice(price - step);
  }
}

void JWTradeForm::stepQuantity(bool increase) {
  if (!order_ || !order_->stock()) return;
  const int64_t unit = order_->stock()->unit();
  if (unit == 0) return;
  if (increase) {
    order_->setQuantity(order_->quantity() + unit);
  } else if (order_->quantity() >= unit) {
    order_->setQuantity(order_->quantity() - unit);
  }
}

void JWTradeForm::takeMaxBuy() {
  if (order_) order_->setQuantity(tradeform::clampToInt64(maxBuy_));
}

void JWTradeForm::takeMaxSell() {
  if (order_) order_->setQuantity(tradeform::clampToInt64(maxSell_));
}

void JWTradeForm::selectLevel(const JQSprite& level, int selection) {
  if (!order_ || selection < 1 || selection > 3) return;
  if (selection != 3) userSetsPrice(tradeFormFiveZeroOfThousandths(level.price()));
  if (selection != 2) order_->setQuantity(tradeform::clampToInt64(level.volume()));
}

void JWTradeForm::selectPresetQuantity(uint64_t quantity) {
  if (order_) order_->setQuantity(tradeform::clampToInt64(quantity));
}

void JWTradeForm::chooseStock(const std::shared_ptr<JQStock>& stock) {
  symbolsListShown_ = false;
  if (order_ && stock && !order_->directionLock()) order_->setStock(stock);
  changed();
}

// --- code search ---

void JWTradeForm::codeEntry(const std::string& text) {
  if (order_->directionLock()) return;
  order_->setSymbol(text);
  const std::string trimmed = tradeform::trimmed(text);
  if (trimmed.empty()) {
    symbolsListShown_ = false;
    staleSearches();
    order_->setStock(nullptr);
    return;
  }
  symbolsListShown_ = true;
  searchCode(trimmed);
}

void JWTradeForm::searchCode(const std::string& trimmed) {
  const uint64_t number = ++searchNumber_;
  if (!services_.search || !services_.runInBackground) return;
  std::weak_ptr<JWTradeForm*> life = life_;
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

void JWTradeForm::applySearch(uint64_t number, const std::string& trimmed, std::optional<Stocks> result) {
  if (number != searchNumber_) {
    LOG_VERBOSE("a stale stock search answer for \"{}\" is dropped", trimmed);
    return;
  }
  matchedStocks_ = result ? std::move(*result) : Stocks{};
  if (order_ && !order_->directionLock() && !matchedStocks_.empty() && trimmed.size() == 5 &&
      tradeform::trimmed(codeText_) == trimmed && matchedStocks_.front() &&
      (matchedStocks_.front()->stockType() == 3 || matchedStocks_.front()->stockType() == 5)) {
    symbolsListShown_ = false;
    order_->setStock(matchedStocks_.front());
  }
  changed();
}

// --- sending ---

JWTradeForm::SendRefusal JWTradeForm::send(bool sell, Confirmation confirm) {
  if (!order_) return SendRefusal::None;
  order_->setSide(sell ? 2 : 1);
  order_->setTriggerType(2);
  if (order_->quantity() < order_->successQuantity()) return SendRefusal::BelowFilledQuantity;
  if (order_->orderType() == kTradeFormConditionalType && triggerPriceText_.empty()) return SendRefusal::NoTriggerPrice;

  auto user = services_.user ? services_.user() : nullptr;
  if (!user) {
    LOG_WARN("an order without a logged-in user is not sent");
    return SendRefusal::None;
  }
  // The gate may keep this action until a password is accepted; it holds the
  // form weakly, so a ticket that is gone sends nothing, and it sends the
  // order the user asked for, not whatever the form shows by then.
  std::weak_ptr<JWTradeForm*> life = life_;
  auto order = order_;
  auto sendStep = [life, order] {
    auto alive = life.lock();
    if (!alive || !*alive) return;
    JWTradeForm& form = **alive;
    if (form.order_ != order) return;  // the form moved on to another order
    auto manager = form.services_.tradeManager ? form.services_.tradeManager(form.subAccount_) : nullptr;
    if (!manager) {
      LOG_WARN("no trade manager for the ticket's account: the order is not sent");
      return;
    }
    LOG_WARN("Order Make: {}", order->description());
    manager->orderMake(order);
    form.resetOrder();
    if (form.onSent_) form.onSent_();
  };
  user->checkOrderPasswordSubAccount(subAccount_, [life, order, sendStep, confirm = std::move(confirm)] {
    auto alive = life.lock();
    if (!alive || !*alive) return;
    JWTradeForm& form = **alive;
    if (form.order_ != order) return;
    if (form.services_.confirmsOrders && form.services_.confirmsOrders() && confirm) {
      confirm(order, sendStep);
    } else {
      sendStep();
    }
  });
  return SendRefusal::None;
}
