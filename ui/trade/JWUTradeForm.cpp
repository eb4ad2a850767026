#include "ui/trade/JWUTradeForm.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "platform/GlobalPool.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/TradeFormText.h"

namespace {

constexpr int kUTradeFormMarketType = 1;
constexpr int kUTradeFormNormalType = 2;
// Digits before and after the point of a typed price.
constexpr std::size_t kUTradeFormPriceIntegerDigits = 6;
constexpr std::size_t kUTradeFormPriceFractionDigits = 5;
// The quantity field's text, separators included, takes nine digits.
constexpr std::size_t kUTradeFormQuantityTextMax = 10;

}  // namespace

JWUTradeForm::Services JWUTradeForm::defaultServices() {
  Services s;
  s.search = [](const std::string& pattern) {
    return JQAppData::shareInstance()->matchedStockWithPattern(pattern, JQAppData::StockFilter::tradableInMarket(1));
  };
  s.runInBackground = [](std::function<void()> work) { platform::GlobalPool::execute(std::move(work)); };
  s.tradeManager = [](const std::shared_ptr<JQSubAccount>& account) {
    return JQTradeService::tradeService().tradeManangerForSubAccount(account);
  };
  s.user = [] { return JQAppData::shareInstance()->user(); };
  s.confirmsOrders = [] { return platform::UserDefaults::standardUserDefaults().boolForKey(kJWFirmOrder); };
  return s;
}

JWUTradeForm::JWUTradeForm(Services services)
    : services_(std::move(services)), life_(std::make_shared<JWUTradeForm*>(this)) {}

JWUTradeForm::~JWUTradeForm() {
  *life_ = nullptr;
  life_.reset();
  for (const auto& path : observedPaths_) removeObserver(this, path);
}

bool JWUTradeForm::keyHoldsObservable(std::string_view key) const { return key == "order" || key == "subAccount"; }

std::shared_ptr<platform::Observable> JWUTradeForm::observableForKey(std::string_view key) const {
  if (key == "order") return order_;
  if (key == "subAccount") return subAccount_;
  return nullptr;
}

void JWUTradeForm::observeSelf(const char* keyPath, void (JWUTradeForm::*reaction)()) {
  observedPaths_.emplace_back(keyPath);
  addObserver(this, keyPath, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
              [this, reaction](const platform::ObservedChange&) {
                (this->*reaction)();
                updateTradeForm();
                changed();
              });
}

void JWUTradeForm::start() {
  if (started_) return;
  started_ = true;
  observeSelf("order", &JWUTradeForm::onOrder);
  observeSelf("order.stock", &JWUTradeForm::onStock);
  observeSelf("order.price", &JWUTradeForm::onPrice);
  observeSelf("order.quantity", &JWUTradeForm::onQuantity);
  observeSelf("order.directionLock", &JWUTradeForm::onDirectionLock);
  observeSelf("order.type", &JWUTradeForm::onPrice);
  observeSelf("order.stock.price", &JWUTradeForm::onLivePrice);
  observeSelf("subAccount.positions", &JWUTradeForm::onPositions);
  observeSelf("subAccount.orders", &JWUTradeForm::onOrders);
}

void JWUTradeForm::setOrder(std::shared_ptr<JQUOrder> order) {
  if (order == order_ && order) return;
  willChangeValueForKey("order");
  order_ = std::move(order);
  didChangeValueForKey("order");
}

void JWUTradeForm::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  if (subAccount == subAccount_) return;
  willChangeValueForKey("subAccount");
  subAccount_ = std::move(subAccount);
  didChangeValueForKey("subAccount");
}

void JWUTradeForm::resetOrder() {
  const int type = order_ && order_->type() != 0 ? order_->type() : kUTradeFormNormalType;
  auto fresh = std::make_shared<JQUOrder>();
  fresh->setType(type);
  priceText_.clear();
  setOrder(std::move(fresh));
}

// --- reactions ---

void JWUTradeForm::onOrder() {
  // Answers asked for another order must not reach this one.
  staleSearches();
  if (!order_) resetOrder();
}

void JWUTradeForm::onStock() {
  if (!order_) return;
  auto stock = order_->stock();
  if (stock != shownStock_.lock() || !stock) staleSearches();
  shownStock_ = stock;
  if (!stock) {
    codeText_ = order_->symbol();
    maxBuy_ = 0;
    maxSell_ = 0;
    if (onFocus_) onFocus_(JWUTradeFieldCode);
    return;
  }
  if (!order_->directionLock()) order_->setQuantity(stock->unit() ? stock->unit() : 200);
  starterPrice_ = false;
  if (onFocus_) onFocus_(JWUTradeFieldPrice);
  maxSell_ = subAccount_ ? subAccount_->maxSellForOrder(*order_) : 0;
  codeText_ = stock->symbol();
}

void JWUTradeForm::onPrice() {
  if (!order_) return;
  const int64_t price = order_->price();
  // A text being typed ("12.", "12.50") stays while it means the same price.
  if (priceText_.find('.') != std::string::npos && jwFiveZeroNumber(priceText_) == price) return;
  if (price != 0) {
    priceText_ = jwFiveZeroMinimalFractionString(price);
  } else if (priceText_ != "0") {
    priceText_.clear();
  }
}

void JWUTradeForm::onQuantity() {
  if (!order_) return;
  quantityText_ = order_->quantity() == 0 ? std::string() : jwString(order_->quantity());
}

void JWUTradeForm::onDirectionLock() {
  // Locking or unlocking changes who may choose the stock.
  staleSearches();
  if (!order_) return;
  if (order_->directionLock()) symbolsListShown_ = false;
  codeText_ = order_->symbol();
}

void JWUTradeForm::onLivePrice() {
  if (!order_ || order_->type() == kUTradeFormMarketType || order_->directionLock()) return;
  auto stock = order_->stock();
  if (!stock || starterPrice_ || stock->price() == 0) return;
  order_->setPrice(static_cast<int64_t>(stock->price()) * 100);
  starterPrice_ = true;
}

void JWUTradeForm::onPositions() { maxSell_ = subAccount_ && order_ ? subAccount_->maxSellForOrder(*order_) : 0; }

void JWUTradeForm::onOrders() { todayOrderCount_ = subAccount_ ? subAccount_->orders().size() : 0; }

void JWUTradeForm::updateTradeForm() {
  if (!order_) {
    buyEnabled_ = sellEnabled_ = false;
    return;
  }
  const bool valid = order_->type() == kUTradeFormMarketType ? order_->quantity() > 0
                                                             : order_->price() > 0 && order_->quantity() > 0;
  if (order_->directionLock()) {
    buyEnabled_ = valid && !order_->isSell();
    sellEnabled_ = valid && order_->isSell();
  } else {
    buyEnabled_ = sellEnabled_ = valid;
  }
  maxBuy_ = subAccount_ && order_->stock() ? subAccount_->maxBuyForOrder(*order_) : 0;
}

void JWUTradeForm::changed() {
  if (onChange_) onChange_();
}

std::string JWUTradeForm::maxBuyText() const { return jwKMBString(maxBuy_); }
std::string JWUTradeForm::maxSellText() const { return jwKMBString(maxSell_); }

int64_t JWUTradeForm::quantityStep() const {
  int64_t quantity = order_ ? order_->quantity() : 0;
  int64_t step = 1;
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

// --- the user's input ---

void JWUTradeForm::userSetsPrice(int64_t price) {
  if (!order_) return;
  // What the user chose stays: a first price arriving later does not replace it.
  starterPrice_ = true;
  order_->setPrice(price);
}

void JWUTradeForm::onKeyBoardTouched(int tag, const std::string& title, int index) {
  if (!order_) return;
  std::string* text = tag == JWUTradeFieldCode       ? &codeText_
                      : tag == JWUTradeFieldPrice    ? &priceText_
                      : tag == JWUTradeFieldQuantity ? &quantityText_
                                                     : nullptr;
  if (!text) return;
  if (index <= 10) {
    if (title.empty()) return;
    const std::string next = *text + title;
    if (tag == JWUTradeFieldPrice) {
      const auto point = next.find('.');
      const std::size_t integer = point == std::string::npos ? next.size() : point;
      const std::size_t fraction = point == std::string::npos ? 0 : next.size() - point - 1;
      if (integer > kUTradeFormPriceIntegerDigits || fraction > kUTradeFormPriceFractionDigits) return;
    }
    if (tag == JWUTradeFieldQuantity && text->size() > kUTradeFormQuantityTextMax) return;
    *text = next;
  } else if (index == 11) {
    if (tag == JWUTradeFieldPrice && text->find('.') == std::string::npos) *text += ".";
  } else if (index == 12) {
    if (!text->empty()) text->pop_back();
  } else if (index == 13) {
    text->clear();
  }
  // Then the order follows its field. Keys that change no text (close, the
  // keyboard switches sent when a field is entered) leave price and
  // quantity alone: a field entered while a new order is being filled
  // still shows the previous order's text.
  if (index >= 14 && tag != JWUTradeFieldCode) {
    updateTradeForm();
    changed();
    return;
  }
  switch (tag) {
    case JWUTradeFieldPrice: {
      const std::string typed = priceText_;
      userSetsPrice(jwFiveZeroNumber(typed));
      priceText_ = typed;
      break;
    }
    case JWUTradeFieldQuantity:
      order_->setQuantity(tradeform::quantityOfText(quantityText_));
      break;
    default:
      if (index != 14) codeEntry(codeText_);
      break;
  }
  updateTradeForm();
  changed();
}

void JWUTradeForm::stepPrice(bool increase) {
  if (!order_) return;
  const int64_t price = order_->price();
  const int64_t step = order_->priceStep();
  if (increase) {
    userSetsPrice(price + step);
  } else if (price > step) {
    userSetsPrice(price - step);
  }
}

void JWUTradeForm::stepQuantity(bool increase) {
  if (!order_) return;
  const int64_t step = quantityStep();
  if (increase) {
    order_->setQuantity(order_->quantity() + step);
  } else if (order_->quantity() >= step) {
    order_->setQuantity(order_->quantity() - step);
  }
}

void JWUTradeForm::takeMaxBuy() {
  if (order_) order_->setQuantity(tradeform::clampToInt64(maxBuy_));
}

void JWUTradeForm::takeMaxSell() {
  if (order_) order_->setQuantity(tradeform::clampToInt64(maxSell_));
}

void JWUTradeForm::selectPresetQuantity(uint64_t quantity) {
  if (order_) order_->setQuantity(tradeform::clampToInt64(quantity));
}

void JWUTradeForm::setOrderType(int type) {
  if (order_ && !order_->directionLock()) order_->setType(type);
}

void JWUTradeForm::chooseStock(const std::shared_ptr<JQStock>& stock) {
  symbolsListShown_ = false;
  if (order_ && stock && !order_->directionLock()) order_->setStock(stock);
  changed();
}

// --- code search ---

void JWUTradeForm::codeEntry(const std::string& text) {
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

void JWUTradeForm::searchCode(const std::string& trimmed) {
  const uint64_t number = ++searchNumber_;
  if (!services_.search || !services_.runInBackground) return;
  std::weak_ptr<JWUTradeForm*> life = life_;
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

void JWUTradeForm::applySearch(uint64_t number, const std::string& trimmed, std::optional<Stocks> result) {
  if (number != searchNumber_) {
    LOG_VERBOSE("a stale US stock search answer for \"{}\" is dropped", trimmed);
    return;
  }
  matchedStocks_ = result ? std::move(*result) : Stocks{};
  changed();
}

// --- sending ---

JWUTradeForm::SendRefusal JWUTradeForm::send(bool sell, Confirmation confirm) {
  if (!order_) return SendRefusal::None;
  order_->setSide(sell ? 2 : 1);
  if (order_->quantity() < order_->successQuantity()) return SendRefusal::BelowFilledQuantity;
  auto user = services_.user ? services_.user() : nullptr;
  if (!user) {
    LOG_WARN("an order without a logged-in user is not sent");
    return SendRefusal::None;
  }
  // The gate may keep this action until a password is accepted; it holds the
  // form weakly and sends only the order the user asked for.
  std::weak_ptr<JWUTradeForm*> life = life_;
  auto order = order_;
  auto sendStep = [life, order] {
    auto alive = life.lock();
    if (!alive || !*alive) return;
    JWUTradeForm& form = **alive;
    if (form.order_ != order) return;  // the form moved on to another order
    auto manager = form.services_.tradeManager ? form.services_.tradeManager(form.subAccount_) : nullptr;
    if (!manager) {
      LOG_WARN("no trade manager for the US ticket's account: the order is not sent");
      return;
    }
    LOG_WARN("Order Make: {}", order->description());
    manager->orderMake(order);
    form.resetOrder();
  };
  user->checkOrderPasswordSubAccount(subAccount_, [life, order, sendStep, confirm = std::move(confirm)] {
    auto alive = life.lock();
    if (!alive || !*alive) return;
    JWUTradeForm& form = **alive;
    if (form.order_ != order) return;
    if (form.services_.confirmsOrders && form.services_.confirmsOrders() && confirm) {
      confirm(order, sendStep);
    } else {
      sendStep();
    }
  });
  return SendRefusal::None;
}
