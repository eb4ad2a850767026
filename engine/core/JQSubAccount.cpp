/*
 * Derives an account's figures, answers key lookups for its observers and sizes orders. A
 * position's profit notification travels through onProfitChange to the main queue, where an
 * account holding that symbol revalues itself from its positions and cash figures and writes the
 * results through the observed setters. The order limits read the same purchasing power and
 * positions, so they are only as fresh as the last valuation or server figures. Setting cash or a
 * factor does not revalue by itself; recaculateValue must run afterwards.
 */
#include "engine/core/JQSubAccount.h"

#include "engine/core/JQCalendar.h"
#include "engine/core/JQModelValues.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"

#include <algorithm>
#include <limits>

using jqmodel::truncated;
using jqmodel::wrapAdd;
using jqmodel::wrapMul;

namespace {

// JQAccountStateNormal has no case of its own: 3 and an unlisted value such as 9 both take the
// default text.
std::string stateText(int state) {
  switch (state) {
    case JQAccountStateNoAccount: return "未开户";
    case JQAccountStateRequested: return "请求开户";
    case JQAccountStateOpening: return "即将开通";
    case JQAccountStateNoTrading: return "禁止交易";
    case JQAccountStateNoLogin: return "禁止登录";
    case JQAccountStateTradingNotOpen: return "交易未开启";
    default: return "正常";
  }
}

// The newest-first lists as the List every object list reads as.
template <class T>
platform::Value listValue(const std::deque<std::shared_ptr<T>>& objects) {
  platform::List list;
  list.reserve(objects.size());
  for (const auto& object : objects) list.emplace_back(object);
  return platform::Value(std::move(list));
}

// Sums of quantities and money the server sends are not trusted to fit:
// they stop at the ends of the range instead of overflowing.
int64_t saturatedAdd(int64_t a, int64_t b) {
  int64_t r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  // An addition overflows only when both operands have the same sign, so the sign of b alone tells
  // which end was passed.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturatedSub(int64_t a, int64_t b) {
  int64_t r = 0;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  // A subtraction overflows only when the signs differ: a negative b means the result went past
  // the top.
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturatedMul(int64_t a, int64_t b) {
  int64_t r = 0;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  // A zero factor cannot overflow, so equal signs here mean a product too large and different
  // signs one too small.
  return (a < 0) == (b < 0) ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Whether the order being modified is a working order of that side whose
// unfilled part the broker holds back (cash for a buy, shares for a sell),
// so a modification may use it again. A conditional order holds nothing
// until it fires, and a buy holds no shares nor a sell any cash.
bool holdsFor(const JQOrder& order, bool sell) {
  // Without an order ID this is a new order and nothing is held yet. A working order of 1000 with
  // 1000 filled has nothing left to reuse either.
  if (order.orderID().empty() || order.oldQuantity() <= order.successQuantity()) return false;
  if (const auto* h = dynamic_cast<const JQHOrder*>(&order); h && h->triggerOrder()) return false;
  return order.isSell() == sell;
}

}  // namespace

// --- JQSubAccount ---

JQSubAccount::JQSubAccount() { setAccountState(JQAccountStateNormal); }

JQSubAccount::~JQSubAccount() {
  if (simulation_) return;
  // The closure takes the stocks themselves and not the account, because it may run after this
  // destructor has finished.
  std::vector<std::shared_ptr<JQStock>> held;
  for (const auto& position : positions_) {
    if (position && position->stock()) held.push_back(position->stock());
  }
  if (held.empty()) return;
  // The last holder may be a decode on a connection thread; the stocks and
  // their observers belong to the main queue.
  auto clear = [held = std::move(held)] {
    for (const auto& stock : held) stock->setHasPosition(false);
  };
  const auto queue = platform::mainQueue();
  if (queue->isCurrent())
    clear();
  else
    queue->async(std::move(clear));
}

const JQCalendar& JQSubAccount::calendar() const {
  return accountMarketType_ == JQAccountMarketTypeUS ? JQCalendar::defaultUSCalendar()
                                                     : JQCalendar::defaultHongKongCalendar();
}

const JQUserData* JQSubAccount::loggedInOwner() const {
  // The pointer is loaded once, so the null test and the login test look at the same user even if
  // the owner is cleared meanwhile.
  const JQUserData* owner = owner_.load();
  return owner && owner->isLoggedIn() ? owner : nullptr;
}

std::optional<std::string> JQSubAccount::accountTypeString() const { return accountTypeString(loggedInOwner()); }

std::optional<std::string> JQSubAccount::accountTypeString(const JQUserData* user) const {
  if (!user) return std::nullopt;
  // The account is recognised by identity with the user's own accounts, not by its market field,
  // so one that the user does not hold gets no text. Only the Hong Kong account's name depends on
  // the account type.
  if (user->hkAccount().get() == this) return accountType_ == 1 ? "保证金账户" : "港股现金账户";
  if (user->usAccount().get() == this) return "美股现金账户";
  return std::nullopt;
}

std::optional<std::string> JQSubAccount::accountMarketString() const { return accountMarketString(loggedInOwner()); }

std::optional<std::string> JQSubAccount::accountMarketString(const JQUserData* user) const {
  if (!user) return std::nullopt;
  if (user->hkAccount().get() == this) return "港股";
  if (user->usAccount().get() == this) return "美股";
  return std::nullopt;
}

std::optional<platform::Value> JQSubAccount::valueForKey(std::string_view key) const {
  using platform::toValue;
  // A new observed figure needs a line here too, or change records find no value under its key.
  if (key == "accountMarketType") return toValue(accountMarketType_);
  if (key == "simulation") return toValue(simulation_);
  if (key == "accountType") return toValue(accountType_);
  if (key == kCurrencyKey) return toValue(currency_);
  if (key == kAccountStateKey) return toValue(accountState_);
  if (key == kAccountStateStringKey) return toValue(accountStateString_);
  if (key == "cleared") return toValue(cleared_);
  if (key == kCashKey) return toValue(cash_);
  if (key == kPuchasingPowerKey) return toValue(puchasingPower_);
  if (key == kFreezeCashKey) return toValue(freezeCash_);
  if (key == "loanOrMta") return toValue(loanOrMta_);
  if (key == kRecoverCashKey) return toValue(recoverCash_);
  if (key == "withdrawCash") return toValue(withdrawCash_);
  if (key == "positionMarginValue") return toValue(positionMarginValue_);
  if (key == kPositionValueKey) return toValue(positionValue_);
  if (key == kBalanceKey) return toValue(balance_);
  if (key == kOpenCashKey) return toValue(openCash_);
  if (key == kOpenMarketValKey) return toValue(openMarketVal_);
  if (key == kTurnoverKey) return toValue(turnover_);
  if (key == kProfitKey) return toValue(profit_);
  if (key == kTradesCountKey) return toValue(tradesCount_);
  if (key == "profitRate") return toValue(profitRate_);
  if (key == "date") return toValue(date_);
  if (key == kTradesKey) return listValue(trades_);
  if (key == kOrdersKey) return listValue(orders_);
  if (key == kTriggersKey) return toValue(triggers_);
  if (key == kPositionsKey) return toValue(positions_);
  return std::nullopt;
}

void JQSubAccount::setCurrency(std::string v) {
  // An absent currency shows as a blank, never as nothing.
  if (v.empty()) v = " ";
  setValue(currency_, std::move(v), kCurrencyKey);
}

// This is the only writer of the display text, which keeps it in step with the number. The
// constructor calls it too, replacing the field defaults of 0 and an empty text with the normal
// state.
void JQSubAccount::setAccountState(int state) {
  setValue(accountState_, state, kAccountStateKey);
  setValue(accountStateString_, stateText(state), kAccountStateStringKey);
}

uint64_t JQSubAccount::maxBuyForOrder(const JQOrder& order) const {
  // The limit is whole lots times the lot size. With a price count of 1,000,000, a unit of 500 and
  // a power of 1,200,000,000, one lot costs 500,000,000; two fit, so the answer is 1000 shares.
  int64_t price = order.price().count();
  const int64_t unit = order.stockUnit();
  if (const auto* hOrder = dynamic_cast<const JQHOrder*>(&order);
      hOrder && hOrder->orderType() == JQHOrderType::Auction) {
    // An auction order may fill up to 130 % of the previous close.
    const auto& stock = hOrder->stock();
    // Without a stock or a previous close the order's own price stays in use.
    if (stock && stock->lastClosePrice() != 0) {
      price = JQFiveZero::fromThousandths(JQThousandths(stock->lastClosePrice())).timesTruncated(1.3).count();
    }
  }
  // An order without a price has no computable limit, and a zero price must not reach the division
  // below.
  if (price <= 0) return 0;
  int64_t power = puchasingPower_;
  // The unfilled part is added back at the old price, the one the cash was held at: an order of
  // 1000 with 400 filled returns 600 times the old price, whatever the new price is.
  if (holdsFor(order, false) && !order.oldPrice().isZero()) {
    // A modification may reuse what the working order already holds.
    power = saturatedAdd(
        power, saturatedMul(saturatedSub(order.oldQuantity(), order.successQuantity()), order.oldPrice().count()));
  }
  int64_t lot = 0;
  if (__builtin_mul_overflow(price, unit, &lot)) return 0;  // one lot costs more than any power
  // Dividing before multiplying drops the part lot. A negative power gives a negative or zero
  // result, which the return turns into 0.
  const int64_t result = (power / lot) * unit;
  return result < 0 ? 0 : static_cast<uint64_t>(result);
}

uint64_t JQSubAccount::maxSellForOrder(const JQOrder& order) const {
  const int64_t unit = order.stockUnit();
  int64_t tradeable = 0;
  for (const auto& position : positions_) {
    // The empty code is excluded because an order without a code would otherwise match a position
    // without one. With no match the tradeable quantity stays 0.
    if (position && !position->code().empty() && position->code() == order.code()) {
      tradeable = position->quantityTradeable();
      break;
    }
  }
  int64_t r = tradeable;
  if (holdsFor(order, true)) {
    // With an old quantity of 1000, 400 filled and 300 tradeable, 900 shares can be offered; a
    // unit of 500 then rounds that down to 500.
    r = saturatedSub(saturatedAdd(order.oldQuantity(), tradeable), order.successQuantity());
  }
  // The remainder keeps the sign of r, so a negative r stays negative or becomes 0 and is returned
  // as 0.
  const int64_t result = r - r % unit;
  return result < 0 ? 0 : static_cast<uint64_t>(result);
}

// --- JQHSubAccount ---

std::optional<platform::Value> JQHSubAccount::valueForKey(std::string_view key) const {
  using platform::toValue;
  // These keys belong to the Hong Kong account alone; any other key falls through to the base
  // class.
  if (key == "cashFactor") return toValue(cashFactor_);
  if (key == "positionFactor") return toValue(positionFactor_);
  if (key == "todayBuy") return toValue(todayBuy_);
  if (key == "todaySell") return toValue(todaySell_);
  if (key == "todayWithdraw") return toValue(todayWithdraw_);
  if (key == "mta") return toValue(mta_);
  return JQSubAccount::valueForKey(key);
}

JQHSubAccount::JQHSubAccount() {
  // Posts about other accounts' positions arrive here as well, so the handler has to filter them.
  // The callback holds a bare this, so the subscription must end with the account; profitToken_ is
  // declared last and is therefore destroyed before the other members.
  profitToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyProfitChanged, nullptr, [this](const platform::Notification& n) { onProfitChange(n); });
}

JQHSubAccount::~JQHSubAccount() = default;

void JQHSubAccount::onProfitChange(const platform::Notification& notification) {
  // Only positions post this name, with themselves as the object; the poster
  // keeps the position alive while the notification is delivered.
  const auto* position = static_cast<const JQPosition*>(notification.object);
  if (!position) return;
  // The symbol is copied now because the position is only sure to live during delivery, while the
  // queued call runs later.
  std::string symbol = position->symbol();
  if (platform::mainQueue()->isCurrent()) {
    profitChangedForSymbol(symbol);
    return;
  }
  // A weak pointer lets the account go while the call waits in the queue; the call then does
  // nothing. It points to the base class, hence the cast back.
  std::weak_ptr<JQSubAccount> weak = weak_from_this();
  platform::mainQueue()->async([weak, symbol = std::move(symbol)] {
    if (auto self = std::dynamic_pointer_cast<JQHSubAccount>(weak.lock())) self->profitChangedForSymbol(symbol);
  });
}

void JQHSubAccount::profitChangedForSymbol(const std::string& symbol) {
  const auto& list = positions();
  // The match is by symbol, since the position list may have been replaced between the post and
  // this call.
  const bool ours =
      std::any_of(list.begin(), list.end(), [&](const auto& p) { return p && p->symbol() == symbol; });
  if (ours) recaculateValue();
}

void JQHSubAccount::recaculateValue() {
  int64_t profitSum = 0;
  int64_t valueSum = 0;
  double margin = 0;
  for (const auto& position : positions()) {
    if (!position) continue;
    const int64_t value = wrapMul(position->price().count(), position->quantity());
    profitSum = wrapAdd(profitSum, position->todayProfit());
    valueSum = wrapAdd(valueSum, value);
    const auto* hPosition = dynamic_cast<const JQHPosition*>(position.get());
    // A position that is not a JQHPosition counts towards the value but adds no margin.
    margin += static_cast<double>(value) * (hPosition ? hPosition->marginRatio() : 0.0);
  }
  setProfit(profitSum);
  setPositionValue(valueSum);
  setBalance(wrapAdd(valueSum, cash()));

  if (accountType() == 0) {
    setPositionMarginValue(0);
    // In a cash account, cash of 500 with 200 frozen and 100 in loanOrMta gives a power of 400; a
    // negative result becomes 0.
    const int64_t power = wrapAdd(jqmodel::wrapSub(cash(), freezeCash()), loanOrMta());
    setPuchasingPower(power < 0 ? 0 : power);
    // Only overdrawn cash has to be recovered: cash of -50 gives 50.
    setRecoverCash(cash() < 0 ? jqmodel::wrapSub(0, cash()) : 0);
  } else {
    // Every type but 0 is valued as margin, though only 1 is named so.
    setPositionMarginValue(truncated(margin));
    const double c = static_cast<double>(cash());
    const double limit = static_cast<double>(loanOrMta());
    const double credit = c * cashFactor_ + margin * positionFactor_;
    double power = 0;
    if (cash() > 0) {
      // The credit is capped by the limit, but the power never falls below the account's own cash.
      // With cash 100 and credit 250, a limit of 200 gives 200 and a limit of 50 gives 100.
      power = std::max(c, std::min(credit, limit));
    } else if (margin + c > 0) {
      // Cash is zero or negative here, but the margin value still outweighs the debt, so there is
      // no cash floor. If it does not, the power stays 0.
      power = std::min(credit, limit);
    }
    setPuchasingPower(truncated(power));
    // What the margin value cannot cover is to be recovered: cash of -500 against a margin of 300
    // gives 200.
    setRecoverCash(margin + c > 0 ? 0 : truncated(-(margin + c)));
  }

  const int64_t open = wrapAdd(openMarketVal(), openCash());
  // The rate is a fraction, not a percentage: a profit of 50 on an opening 1000 gives 0.05. The
  // test keeps a zero opening total out of the division, and the previous rate then stays.
  if (open > 0) setProfitRate(static_cast<double>(profit()) / static_cast<double>(open));
  setTradesCount(static_cast<uint32_t>(trades().size()));
  setTurnover(wrapAdd(todayBuy_, todaySell_));
}
