/*
 * Keeps a simulated brokerage account: cash, orders, conditional orders, trades, positions and IPO
 * money. Placing or modifying an order checks funds or shares and then tries to fill it at once;
 * match() takes a time and a price source, rolls the day, expires orders, fires conditional orders
 * and fills what crosses the market. A sell reserves its shares when placed, while the money held
 * for buys is computed from the working orders. Actions return an error code or the changed
 * records, which merge() reduces to the latest state of each order, trigger and position. The
 * whole state can be written to JSON and restored.
 */
#include "devbroker/HKPaperAccount.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace devbroker {

namespace {

// Money of a quantity at a price, saturating instead of overflowing.
int64_t valueOf(uint64_t quantity, uint32_t price) {
  // A 64-bit by 32-bit product needs at most 96 bits, so this one is exact before it is capped.
  unsigned __int128 v = static_cast<unsigned __int128>(quantity) * price;
  const auto max = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(v > max ? max : v);
}

// The code a refused action answers for an order that no longer works:
// what became of it.
uint16_t endedStateCode(const HKPaperOrder& order) {
  // Order statuses as this code sets them: 0 live, 1 filled in part or whole, 2 cancelled or
  // expired, 3 deleted, 5 waiting for its opening. Expiry shares status 2 and is told apart by
  // errorCode. A partial fill also sets 1, so the default case has to ask remaining().
  switch (order.status) {
    case 2: return order.errorCode == BrokerCode::kExpired ? BrokerCode::kExpired : BrokerCode::kOrderCancelled;
    case 3: return BrokerCode::kOrderDeleted;
    default: return order.remaining() == 0 ? BrokerCode::kOrderFilled : BrokerCode::kSystemError;
  }
}

bool crosses(const HKPaperOrder& order, uint32_t market) {
  if (order.orderType == 1) return true;  // auction: takes the market
  // With the market at 498, a buy limit of 500 crosses and a sell limit of 500 does not. An equal
  // price crosses on both sides.
  return order.sell ? order.price <= market : order.price >= market;
}

}  // namespace

// Folds later changes into earlier ones. An entry with a known key is overwritten in place, so an
// order that is placed and filled in one call is reported once, in its final state. Trades are
// separate events and are appended without a key check, so the same changes must not be merged
// twice.
void HKPaperChanges::merge(HKPaperChanges other) {
  auto upsert = [](auto& into, auto&& items, auto key) {
    for (auto& item : items) {
      auto it = std::find_if(into.begin(), into.end(), [&](const auto& x) { return key(x) == key(item); });
      if (it != into.end()) *it = std::move(item);
      else into.push_back(std::move(item));
    }
  };
  upsert(orders, std::move(other.orders), [](const HKPaperOrder& o) { return o.orderID; });
  upsert(triggers, std::move(other.triggers), [](const HKPaperTrigger& o) { return o.orderID; });
  upsert(positions, std::move(other.positions), [](const HKPaperPosition& p) { return p.code; });
  for (auto& t : other.trades) trades.push_back(std::move(t));
  account = account || other.account;
}

HKPaperAccount::HKPaperAccount(int64_t cash) : cashBase_(cash) {}

// Computed afresh from the orders, so a buy's money is freed as soon as the order stops working or
// its remaining quantity shrinks, with no booking to undo. Sells hold shares instead and are left
// out.
int64_t HKPaperAccount::frozen() const {
  int64_t total = ipoFrozen();
  for (const auto& o : orders_)
    if (!o.sell && o.working()) total += valueOf(o.remaining(), o.price);
  return total;
}

int64_t HKPaperAccount::ipoPaid() const {
  int64_t total = 0;
  for (const auto& [tid, money] : ipo_) total += money.paid;
  return total;
}

int64_t HKPaperAccount::ipoFrozen() const {
  int64_t total = 0;
  for (const auto& [tid, money] : ipo_) total += money.frozen;
  return total;
}

// A working order is listed whatever its age; an ended one only if it was created on the current
// day or later. Before a first day is set, all orders are listed.
std::vector<HKPaperOrder> HKPaperAccount::todayOrders() const {
  std::vector<HKPaperOrder> out;
  for (const auto& o : orders_)
    if (o.working() || day_ == TradingHours::kAnyDay || hours_.localDay(static_cast<int64_t>(o.created)) >= day_)
      out.push_back(o);
  return out;
}

std::vector<HKPaperTrade> HKPaperAccount::todayTrades() const {
  std::vector<HKPaperTrade> out;
  for (const auto& t : trades_)
    if (day_ == TradingHours::kAnyDay || hours_.localDay(static_cast<int64_t>(t.time)) >= day_) out.push_back(t);
  return out;
}

HKPaperChanges HKPaperAccount::beginDay(uint64_t now) {
  HKPaperChanges changes;
  startDay(now, changes);
  return changes;
}

// A position sold down to nothing stays in positions_ with its totals and day figures, and is only
// left out of this list.
std::vector<HKPaperPosition> HKPaperAccount::positions() const {
  std::vector<HKPaperPosition> out;
  for (const auto& [code, p] : positions_)
    if (p.quantity > 0) out.push_back(p);
  return out;
}

// Unlike holding(), this never creates an entry, so a refused sell leaves no empty position
// behind. A sold-out position is still returned.
const HKPaperPosition* HKPaperAccount::position(const std::string& code) const {
  const auto it = positions_.find(code);
  return it == positions_.end() ? nullptr : &it->second;
}

HKPaperOrder* HKPaperAccount::findOrder(uint64_t orderID) {
  auto it = std::find_if(orders_.begin(), orders_.end(), [&](const auto& o) { return o.orderID == orderID; });
  return it == orders_.end() ? nullptr : &*it;
}

HKPaperTrigger* HKPaperAccount::findTrigger(uint64_t orderID) {
  auto it = std::find_if(triggers_.begin(), triggers_.end(), [&](const auto& o) { return o.orderID == orderID; });
  return it == triggers_.end() ? nullptr : &*it;
}

// Creates the position on first use, with the code standing in for the name until a better one is
// known.
HKPaperPosition& HKPaperAccount::holding(const std::string& code) {
  auto& p = positions_[code];
  if (p.code.empty()) p.code = p.name = code;
  return p;
}

// Call it once, when a working order ends: a second call would hand the same shares back twice.
// Buys need nothing, because frozen() stops counting them.
void HKPaperAccount::release(HKPaperOrder& order) {
  // A sell gives back the shares it reserved.
  if (order.sell) holding(order.code).tradeable += order.remaining();
}

bool HKPaperAccount::lockedAuction(const HKPaperOrder& order, uint64_t now) const {
  return order.auction() && order.working() && hours_.auctionLocked(order.day, static_cast<int64_t>(now));
}

// Moves the account to the local day of now. The first call, or a clock that went back, only
// adopts the date. On a later day, a cash base of 1,000,000 with 300,000 bought and 120,000 sold
// becomes 820,000 and both day totals become 0, so base plus sales minus buys is unchanged.
// Several missed days are settled in one step.
void HKPaperAccount::startDay(uint64_t now, HKPaperChanges& changes) {
  const int32_t today = hours_.localDay(static_cast<int64_t>(now));
  if (day_ == TradingHours::kAnyDay || today < day_) {
    day_ = today;
    return;
  }
  if (today == day_) return;
  // Yesterday's trading settles into the cash; today's figures start at 0.
  cashBase_ += todaySell_ - todayBuy_;
  todayBuy_ = todaySell_ = 0;
  for (auto& [code, p] : positions_) {
    p.buyQuantity = p.sellQuantity = 0;
    p.buyValue = p.sellValue = 0;
    // The closing value uses the last price recorded in the position; no quote is fetched here.
    p.lastDayValue = valueOf(p.quantity, p.price);
    if (p.quantity > 0) changes.positions.push_back(p);
  }
  changes.account = true;
  day_ = today;
}

// Refusals are tested in a fixed order: unknown code, zero quantity or type above 4, then a
// missing price, then funds or shares. Nothing is reserved before the last test passes. Changes
// from a day rollover are returned even with a refusal.
HKPaperAccount::Outcome HKPaperAccount::place(bool sell, uint8_t orderType, const std::string& code,
                                              uint64_t quantity, uint32_t price, uint64_t now,
                                              const PriceSource& prices) {
  Outcome out;
  startDay(now, out.changes);
  const auto market = prices(code);
  if (!market || quantity == 0 || orderType > 4) {
    out.error = kSystemError;
    return out;
  }
  if (orderType != 1 && price == 0) {
    out.error = BrokerCode::kBadPrice;
    return out;
  }
  // An order of type 1 ignores the given price. The current market price stands in for it, both in
  // the funds check and later in frozen().
  const uint32_t reference = orderType == 1 ? *market : price;
  if (!sell && valueOf(quantity, reference) > available()) {
    out.error = kInsufficientFunds;
    return out;
  }
  if (sell) {
    auto* p = position(code);
    if (!p || p->tradeable < quantity) {
      out.error = BrokerCode::kNotEnoughShares;
      return out;
    }
    // Reserving now keeps two sells from using the same shares: with 1000 held, a sell of 600
    // leaves 400 tradeable and a second sell of 600 is refused.
    holding(code).tradeable -= quantity;
  }
  HKPaperOrder o;
  o.orderID = nextOrderID_++;
  o.sell = sell;
  o.orderType = orderType;
  o.code = o.name = code;
  o.price = reference;
  o.quantity = quantity;
  o.created = now;
  const auto at = static_cast<int64_t>(now);
  o.day = o.auction() ? hours_.auctionDay(at) : hours_.orderDay(at);
  // Outside its session an order waits for the opening; an auction order
  // always waits for its auction, unless the market never closes.
  const bool waits = !hours_.alwaysOpen() && (o.auction() || !hours_.trading(at));
  // matchOrder() turns 5 into 0 once the order's opening has come.
  o.status = waits ? 5 : 0;
  orders_.push_back(o);
  out.changes.orders.push_back(o);
  out.changes.account = true;
  // The order may fill right here. Merging then replaces the entry pushed above with the matched
  // one.
  out.changes.merge(matchOrder(orders_.back(), now, prices));
  // Read back from orders_, because the local o still shows the state before matching.
  out.order = *findOrder(o.orderID);
  return out;
}

// Only stores the condition: funds and shares are neither checked nor reserved until it fires and
// match() calls place(). The current price is kept in placedAt, as it decides the direction in
// which the trigger price must be reached.
HKPaperAccount::Outcome HKPaperAccount::placeTrigger(bool sell, uint8_t triggerType, uint32_t triggerPrice,
                                                     uint64_t expiry, const std::string& code, uint64_t quantity,
                                                     uint32_t price, uint64_t now, const PriceSource& prices) {
  Outcome out;
  const auto market = prices(code);
  if (!market || quantity == 0) {
    out.error = kSystemError;
    return out;
  }
  if (price == 0 || triggerPrice == 0) {
    out.error = BrokerCode::kBadPrice;
    return out;
  }
  HKPaperTrigger t;
  // Triggers and orders draw from one counter, so an id belongs to one or the other, not both.
  t.orderID = nextOrderID_++;
  t.sell = sell;
  t.triggerType = triggerType;
  t.triggerPrice = triggerPrice;
  t.expiry = expiry;
  t.code = t.name = code;
  t.price = price;
  t.quantity = quantity;
  t.created = now;
  t.placedAt = *market;
  triggers_.push_back(t);
  out.trigger = t;
  out.changes.triggers.push_back(t);
  return out;
}

// quantity is the new total, including what has already filled. Day and status are left alone, so
// an order waiting for its opening goes on waiting unless that has come by now.
HKPaperAccount::Outcome HKPaperAccount::modify(uint64_t orderID, uint64_t quantity, uint32_t price, uint64_t now,
                                               const PriceSource& prices) {
  Outcome out;
  auto* o = findOrder(orderID);
  if (!o) {
    out.error = kNoSuchOrder;
    return out;
  }
  // Cancelled, filled or expired meanwhile (from another session, or by
  // the market): the refusal says which.
  if (!o->working()) {
    out.error = endedStateCode(*o);
    return out;
  }
  if (lockedAuction(*o, now)) {
    out.error = BrokerCode::kAuctionLocked;
    return out;
  }
  // The new total must exceed the filled part, which also keeps the unsigned subtraction below
  // from wrapping.
  if (quantity <= o->filled) {
    out.error = kSystemError;
    return out;
  }
  if (o->orderType == 1) price = o->price;  // an auction order keeps taking the market
  if (price == 0) {
    out.error = BrokerCode::kBadPrice;
    return out;
  }
  // A sell of 1000 with 400 filled, changed to 700, has 300 left. If no other shares were
  // tradeable, its 600 reserved ones count as available and 300 of them become tradeable again.
  const uint64_t newRemaining = quantity - o->filled;
  if (o->sell) {
    auto& p = holding(o->code);
    const uint64_t available = p.tradeable + o->remaining();
    if (newRemaining > available) {
      out.error = BrokerCode::kNotEnoughShares;
      return out;
    }
    p.tradeable = available - newRemaining;
  } else {
    // The money this order holds now counts towards its replacement, so lowering a price or
    // quantity is not refused for funds the order itself ties up.
    const int64_t freed = valueOf(o->remaining(), o->price);
    if (valueOf(newRemaining, price) > this->available() + freed) {
      out.error = kInsufficientFunds;
      return out;
    }
  }
  o->quantity = quantity;
  o->price = price;
  out.changes.orders.push_back(*o);
  out.changes.account = true;
  out.changes.merge(matchOrder(*o, now, prices));
  out.order = *findOrder(orderID);
  return out;
}

// Only a trigger still in state 0 can be changed. Without a current quote the earlier placedAt
// stays, and so does the base for the direction.
HKPaperAccount::Outcome HKPaperAccount::modifyTrigger(uint64_t orderID, uint8_t triggerType, uint32_t triggerPrice,
                                                      uint64_t expiry, uint64_t quantity, uint32_t price, uint64_t now,
                                                      const PriceSource& prices) {
  Outcome out;
  auto* t = findTrigger(orderID);
  if (!t || t->state != 0 || quantity == 0) {
    out.error = t ? kSystemError : kNoSuchOrder;
    return out;
  }
  if (price == 0 || triggerPrice == 0) {
    out.error = BrokerCode::kBadPrice;
    return out;
  }
  t->triggerType = triggerType;
  t->triggerPrice = triggerPrice;
  t->expiry = expiry;
  t->quantity = quantity;
  t->price = price;
  // A new trigger is reached from where the price stands now.
  if (const auto market = prices(t->code)) t->placedAt = *market;
  out.changes.triggers.push_back(*t);
  // This passes over the whole account, so the edited trigger can fire at once and the changes may
  // include other orders.
  out.changes.merge(match(now, prices));
  return out;
}

// Actions are 0 cancel, 1 disable, 2 enable and 3 delete. The whole account is meant only when all
// is set and orderID is 0; with an id, just that order is taken.
HKPaperAccount::Outcome HKPaperAccount::setting(uint64_t orderID, uint8_t action, bool all, uint64_t now,
                                                const PriceSource& prices) {
  Outcome out;
  if (action > 3) {
    out.error = kSystemError;
    return out;
  }
  // These pointers lead into orders_. The loop below adds no orders, and match(), which can add
  // one through a trigger, runs only after the last use.
  std::vector<HKPaperOrder*> targets;
  if (all && orderID == 0) {
    for (auto& o : orders_) targets.push_back(&o);
  } else if (auto* o = findOrder(orderID)) {
    targets.push_back(o);
  } else {
    out.error = kNoSuchOrder;
    return out;
  }
  bool locked = false;
  for (auto* o : targets) {
    // Past 9:15 an auction order stays as it is until its auction.
    if (action != 2 && lockedAuction(*o, now)) {
      locked = true;
      continue;
    }
    bool changed = false;
    switch (action) {
      case 0:  // cancel
        if (o->working()) {
          release(*o);
          o->status = 2;
          changed = true;
        }
        break;
      case 1:
        // A disabled order keeps its reserved shares or frozen money; matchOrder() merely passes
        // over it.
        if (o->enabled && o->working()) o->enabled = false, changed = true;
        break;
      case 2:
        if (!o->enabled) o->enabled = true, changed = true;
        break;
      case 3:  // delete: only what never filled
        if (o->filled == 0 && o->status != 3) {
          // A cancelled order can be deleted too, but its shares went back on cancellation, so
          // only a working one releases them here.
          if (o->working()) release(*o);
          o->status = 3;
          changed = true;
        }
        break;
    }
    if (changed) out.changes.orders.push_back(*o);
  }
  // An action without effect is an error for a single order, whereas a request for all orders
  // succeeds with an empty change list.
  if (!all && out.changes.orders.empty()) {
    out.error = locked ? BrokerCode::kAuctionLocked : kSystemError;  // nothing this action applies to
    return out;
  }
  out.changes.account = !out.changes.orders.empty();
  // An enabled order may already cross the market, so it gets its chance now and not at the next
  // regular pass.
  if (action == 2) out.changes.merge(match(now, prices));
  return out;
}

HKPaperAccount::Outcome HKPaperAccount::triggerSetting(uint64_t orderID, uint8_t action, bool all) {
  Outcome out;
  std::vector<HKPaperTrigger*> targets;
  if (all && orderID == 0) {
    for (auto& t : triggers_) targets.push_back(&t);
  } else if (auto* t = findTrigger(orderID)) {
    targets.push_back(t);
  } else {
    out.error = kNoSuchOrder;
    return out;
  }
  // Cancel and delete both remove a waiting conditional order; disable and
  // enable have nothing to act on.
  if (action == 0 || action == 3) {
    for (auto* t : targets) {
      // State 4 means removed. Triggers that fired, were refused or expired can be moved to it as
      // well, and repeating the call reports nothing.
      if (t->state == 4) continue;
      t->state = 4;
      out.changes.triggers.push_back(*t);
    }
  }
  return out;
}

// Books one execution in the position, the day totals, the order and the trade list. The caller
// must keep quantity within order.remaining(). A buy with a limit of 500 filled at 498 is booked
// at 498, while frozen() stops counting that part at 500.
void HKPaperAccount::fill(HKPaperOrder& order, uint64_t quantity, uint32_t price, uint64_t now,
                          HKPaperChanges& changes) {
  const int64_t value = valueOf(quantity, price);
  auto& p = holding(order.code);
  if (order.sell) {
    // tradeable is not reduced here, because place() or modify() already took these shares out.
    // The minimum keeps the unsigned quantity from wrapping below zero.
    p.quantity -= std::min(p.quantity, quantity);
    p.totalSales += value;
    p.sellQuantity += quantity;
    p.sellValue += value;
    todaySell_ += value;
  } else {
    p.quantity += quantity;
    p.tradeable += quantity;
    p.totalCost += value;
    p.buyQuantity += quantity;
    p.buyValue += value;
    todayBuy_ += value;
  }
  p.price = price;
  order.filled += quantity;
  // Set for partial fills as well; the filled count tells whether anything is left.
  order.status = 1;
  HKPaperTrade t;
  t.orderID = order.orderID;
  t.tradeID = nextTradeID_++;
  t.sell = order.sell;
  t.code = order.code;
  t.name = order.name;
  t.price = price;
  t.quantity = quantity;
  t.time = now;
  t.brokerID = 9001;
  t.brokerName = "Paper Broker";
  trades_.push_back(t);
  changes.trades.push_back(t);
  changes.positions.push_back(p);
  changes.account = true;
}

// Without partialLots_ only the fixed cap applies. Otherwise a match fills about a quarter of the
// original quantity, rounded up to whole lots: 10000 with a lot of 400 gives a quarter of 2500,
// hence 7 lots or 2800, so the fills are 2800, 2800, 2800 and 1600 if the cap is higher. An order
// of a single lot fills in one go.
uint64_t HKPaperAccount::fillLimit(const HKPaperOrder& order) const {
  if (!partialLots_) return maxFillPerMatch_;
  const uint64_t lot = std::max<uint64_t>(partialLots_(order.code), 1);
  const uint64_t quarter = order.quantity / 4 + (order.quantity % 4 != 0 ? 1 : 0);
  const uint64_t lots = std::max<uint64_t>(quarter / lot + (quarter % lot != 0 ? 1 : 0), 1);
  // Rounding up to whole lots could pass the 64-bit range, so the product saturates.
  const uint64_t part = lots > UINT64_MAX / lot ? UINT64_MAX : lots * lot;
  return std::min(part, maxFillPerMatch_);
}

// Makes at most one fill per call, at the market price and not at the order's limit. The result is
// empty when nothing about the order changed.
HKPaperChanges HKPaperAccount::matchOrder(HKPaperOrder& order, uint64_t now, const PriceSource& prices) {
  HKPaperChanges changes;
  if (!order.working() || !order.enabled) return changes;
  const auto at = static_cast<int64_t>(now);
  bool opened = false;
  // The market can be trading while this order's own day or auction is still ahead, so both the
  // session and its opening time are tested.
  if (order.status == 5) {
    // Its opening (for an auction order: its auction's) has come.
    if (!hours_.trading(at) || at < hours_.opening(order.day)) return changes;
    order.status = 0;
    opened = true;
  }
  if (!hours_.trading(at)) return changes;
  const auto market = prices(order.code);
  // A quote of 0 counts as no price. An order that has just opened is reported even without a
  // fill, because its status changed from 5 to 0.
  if (market && *market != 0 && crosses(order, *market))
    fill(order, std::min(order.remaining(), fillLimit(order)), *market, now, changes);
  else if (!opened)
    return changes;
  changes.orders.push_back(order);
  return changes;
}

// The sequence matters: the day rolls first so that fills count for the right day, expired orders
// go before they could fill, and triggers fire before the final pass over the orders.
HKPaperChanges HKPaperAccount::match(uint64_t now, const PriceSource& prices) {
  HKPaperChanges changes;
  startDay(now, changes);
  const auto at = static_cast<int64_t>(now);
  for (auto& o : orders_) {
    if (!o.working() || !hours_.expired(o.day, at)) continue;
    // Gives back only the unfilled part of a sell. Earlier fills and their trades stand, even
    // though the status becomes 2.
    release(o);
    o.status = 2;
    o.errorCode = BrokerCode::kExpired;
    changes.orders.push_back(o);
    changes.account = true;
  }
  const bool trading = hours_.trading(at);
  for (size_t i = 0; i < triggers_.size(); ++i) {
    HKPaperTrigger& t = triggers_[i];
    // Trigger states: 0 waiting, 1 fired, 2 refused when it fired, 3 expired, 4 removed.
    if (t.state != 0) continue;
    // An expiry of 0 means none, and a trigger is still good at the exact expiry time. This is
    // tested outside the sessions too.
    if (t.expiry != 0 && now > t.expiry) {
      t.state = 3;
      changes.triggers.push_back(t);
      continue;
    }
    if (!trading) continue;  // prices stand still outside the sessions
    const auto market = prices(t.code);
    if (!market || *market == 0) continue;
    // Reached from the side the price stood on when it was placed.
    const bool due = t.triggerPrice >= t.placedAt ? *market >= t.triggerPrice : *market <= t.triggerPrice;
    // Placed at 100, a trigger of 105 fires at 105 or above and one of 95 at 95 or below. A
    // trigger equal to the placing price counts as upward.
    if (!due) continue;
    t.triggerTime = now;
    // Becomes an ordinary order of type 0, with the funds or shares checked only now. The trigger
    // leaves state 0 whether this succeeds or not, so it fires once.
    auto placed = place(t.sell, 0, t.code, t.quantity, t.price, now, prices);
    HKPaperTrigger& fired = triggers_[i];
    if (placed.error != 0) {
      fired.state = 2;
    } else {
      fired.state = 1;
      fired.createdOrderID = placed.order->orderID;
      changes.merge(std::move(placed.changes));
    }
    changes.triggers.push_back(fired);
  }
  // Includes orders the triggers have just placed. These were matched once inside place(), so one
  // with a part left can fill again in this pass.
  for (size_t i = 0; i < orders_.size(); ++i) changes.merge(matchOrder(orders_[i], now, prices));
  return changes;
}

// Sets the amounts for one IPO application and does not add to them, so repeating a call is
// harmless. Two zeros remove the entry. The result is true only if something changed.
bool HKPaperAccount::setIpoMoney(const std::string& tradeID, int64_t frozen, int64_t paid) {
  auto it = ipo_.find(tradeID);
  if (frozen == 0 && paid == 0) {
    if (it == ipo_.end()) return false;
    ipo_.erase(it);
    return true;
  }
  if (it != ipo_.end() && it->second.frozen == frozen && it->second.paid == paid) return false;
  ipo_[tradeID] = {frozen, paid};
  return true;
}

bool HKPaperAccount::deliverIpoShares(const std::string& tradeID, const std::string& code, const std::string& name,
                                      uint64_t quantity, int64_t cost, uint32_t price, uint32_t lastDayPrice,
                                      HKPaperChanges& changes) {
  // The zero test comes first, so an empty delivery does not use up the id. Inserting into
  // delivered_ both checks and records it, and a repeated delivery for the same tradeID adds no
  // shares.
  if (quantity == 0 || !delivered_.insert(tradeID).second) return false;
  auto& p = holding(code);
  if (!name.empty()) p.name = name;
  p.quantity += quantity;
  p.tradeable += quantity;
  // The cost goes into the position only; cash and the day's buy total stay untouched, as IPO
  // money is kept through setIpoMoney().
  p.totalCost += cost;
  p.lastDayValue += valueOf(quantity, lastDayPrice);
  // A price already recorded is kept; the given one only fills a gap.
  if (p.price == 0) p.price = price;
  changes.positions.push_back(p);
  changes.account = true;
  return true;
}

// ---- the state file's record

namespace {

using Json = nlohmann::json;

// The keys here must match those read by orderOf(), and the same holds for each pair of functions
// below.
Json orderJson(const HKPaperOrder& o) {
  return {{"id", o.orderID},      {"sell", o.sell},     {"type", o.orderType},    {"code", o.code},
          {"name", o.name},       {"price", o.price},   {"quantity", o.quantity}, {"filled", o.filled},
          {"enabled", o.enabled}, {"status", o.status}, {"created", o.created},   {"error", o.errorCode},
          {"day", o.day}};
}

// at() throws on a missing key and get() on a wrong type; fromJson() catches both. A field added
// here therefore makes records written without it unreadable.
HKPaperOrder orderOf(const Json& j) {
  HKPaperOrder o;
  o.orderID = j.at("id").get<uint64_t>();
  o.sell = j.at("sell").get<bool>();
  o.orderType = j.at("type").get<uint8_t>();
  o.code = j.at("code").get<std::string>();
  o.name = j.at("name").get<std::string>();
  o.price = j.at("price").get<uint32_t>();
  o.quantity = j.at("quantity").get<uint64_t>();
  o.filled = j.at("filled").get<uint64_t>();
  o.enabled = j.at("enabled").get<bool>();
  o.status = j.at("status").get<uint8_t>();
  o.created = j.at("created").get<uint64_t>();
  o.errorCode = j.at("error").get<uint16_t>();
  // Restored so that a waiting order still opens, and any order still expires, by its own day
  // after a restart.
  o.day = j.at("day").get<int32_t>();
  return o;
}

Json triggerJson(const HKPaperTrigger& t) {
  return {{"id", t.orderID},
          {"sell", t.sell},
          {"triggerType", t.triggerType},
          {"trigger", t.triggerPrice},
          {"expiry", t.expiry},
          {"state", t.state},
          {"createdOrder", t.createdOrderID},
          {"fired", t.triggerTime},
          {"code", t.code},
          {"name", t.name},
          {"price", t.price},
          {"quantity", t.quantity},
          {"created", t.created},
          {"placedAt", t.placedAt}};
}

HKPaperTrigger triggerOf(const Json& j) {
  HKPaperTrigger t;
  t.orderID = j.at("id").get<uint64_t>();
  t.sell = j.at("sell").get<bool>();
  t.triggerType = j.at("triggerType").get<uint8_t>();
  t.triggerPrice = j.at("trigger").get<uint32_t>();
  t.expiry = j.at("expiry").get<uint64_t>();
  t.state = j.at("state").get<uint8_t>();
  t.createdOrderID = j.at("createdOrder").get<uint64_t>();
  t.triggerTime = j.at("fired").get<uint64_t>();
  t.code = j.at("code").get<std::string>();
  t.name = j.at("name").get<std::string>();
  t.price = j.at("price").get<uint32_t>();
  t.quantity = j.at("quantity").get<uint64_t>();
  t.created = j.at("created").get<uint64_t>();
  // Needed after a restart as well: match() uses it to tell from which side the trigger price is
  // approached.
  t.placedAt = j.at("placedAt").get<uint32_t>();
  return t;
}

Json tradeJson(const HKPaperTrade& t) {
  return {{"order", t.orderID},   {"id", t.tradeID},           {"sell", t.sell},         {"code", t.code},
          {"name", t.name},       {"price", t.price},          {"quantity", t.quantity}, {"time", t.time},
          {"broker", t.brokerID}, {"brokerName", t.brokerName}};
}

HKPaperTrade tradeOf(const Json& j) {
  HKPaperTrade t;
  // Refers to the order by id, while the next field is the trade's own number from a separate
  // counter.
  t.orderID = j.at("order").get<uint64_t>();
  t.tradeID = j.at("id").get<uint64_t>();
  t.sell = j.at("sell").get<bool>();
  t.code = j.at("code").get<std::string>();
  t.name = j.at("name").get<std::string>();
  t.price = j.at("price").get<uint32_t>();
  t.quantity = j.at("quantity").get<uint64_t>();
  t.time = j.at("time").get<uint64_t>();
  t.brokerID = j.at("broker").get<uint32_t>();
  t.brokerName = j.at("brokerName").get<std::string>();
  return t;
}

Json positionJson(const HKPaperPosition& p) {
  return {{"code", p.code},
          {"name", p.name},
          {"quantity", p.quantity},
          {"tradeable", p.tradeable},
          {"cost", p.totalCost},
          {"sales", p.totalSales},
          {"buyQuantity", p.buyQuantity},
          {"buyValue", p.buyValue},
          {"sellQuantity", p.sellQuantity},
          {"sellValue", p.sellValue},
          {"lastDayValue", p.lastDayValue},
          {"price", p.price},
          {"marginRatio", p.marginRatio}};
}

HKPaperPosition positionOf(const Json& j) {
  HKPaperPosition p;
  p.code = j.at("code").get<std::string>();
  p.name = j.at("name").get<std::string>();
  p.quantity = j.at("quantity").get<uint64_t>();
  // Already excludes the shares reserved by working sells, so restoring the orders must not
  // reserve them a second time.
  p.tradeable = j.at("tradeable").get<uint64_t>();
  p.totalCost = j.at("cost").get<int64_t>();
  p.totalSales = j.at("sales").get<int64_t>();
  p.buyQuantity = j.at("buyQuantity").get<uint64_t>();
  p.buyValue = j.at("buyValue").get<int64_t>();
  p.sellQuantity = j.at("sellQuantity").get<uint64_t>();
  p.sellValue = j.at("sellValue").get<int64_t>();
  p.lastDayValue = j.at("lastDayValue").get<int64_t>();
  p.price = j.at("price").get<uint32_t>();
  p.marginRatio = j.at("marginRatio").get<double>();
  return p;
}

}  // namespace

// The trading hours, the partial-fill rule and the fill cap are not part of the record, so a
// restored account starts with their defaults.
nlohmann::json HKPaperAccount::toJson() const {
  // Explicit arrays, so that an empty list is written as an empty array and not as null.
  Json orders = Json::array(), triggers = Json::array(), trades = Json::array(), positions = Json::array();
  for (const auto& o : orders_) orders.push_back(orderJson(o));
  for (const auto& t : triggers_) triggers.push_back(triggerJson(t));
  for (const auto& t : trades_) trades.push_back(tradeJson(t));
  // Writes sold-out positions too, which positions() would leave out, to keep their totals and day
  // figures.
  for (const auto& [code, p] : positions_) positions.push_back(positionJson(p));
  Json ipo = Json::array();
  for (const auto& [tid, money] : ipo_) ipo.push_back({{"tid", tid}, {"frozen", money.frozen}, {"paid", money.paid}});
  return {{"cashBase", cashBase_},       {"todayBuy", todayBuy_},
          {"todaySell", todaySell_},     {"nextOrder", nextOrderID_},
          {"nextTrade", nextTradeID_},   {"day", day_},
          {"orders", std::move(orders)}, {"triggers", std::move(triggers)},
          {"trades", std::move(trades)}, {"positions", std::move(positions)},
          {"ipo", std::move(ipo)},       {"delivered", delivered_}};
}

// Fills a local account and returns it only when the whole record was read, so a bad entry yields
// nullopt and never a half-restored account. Only JSON errors are caught; others pass through.
std::optional<HKPaperAccount> HKPaperAccount::fromJson(const nlohmann::json& record) {
  try {
    HKPaperAccount a(record.at("cashBase").get<int64_t>());
    a.todayBuy_ = record.at("todayBuy").get<int64_t>();
    a.todaySell_ = record.at("todaySell").get<int64_t>();
    // Continuing the saved counters keeps new ids from repeating those of restored orders and
    // trades.
    a.nextOrderID_ = record.at("nextOrder").get<uint64_t>();
    a.nextTradeID_ = record.at("nextTrade").get<uint64_t>();
    a.day_ = record.at("day").get<int32_t>();
    for (const auto& o : record.at("orders")) a.orders_.push_back(orderOf(o));
    for (const auto& t : record.at("triggers")) a.triggers_.push_back(triggerOf(t));
    for (const auto& t : record.at("trades")) a.trades_.push_back(tradeOf(t));
    for (const auto& p : record.at("positions")) {
      auto position = positionOf(p);
      a.positions_[position.code] = std::move(position);
    }
    for (const auto& m : record.at("ipo"))
      a.ipo_[m.at("tid").get<std::string>()] = {m.at("frozen").get<int64_t>(), m.at("paid").get<int64_t>()};
    // Without these ids an IPO delivery repeated after a restart would add its shares again.
    for (const auto& tid : record.at("delivered")) a.delivered_.insert(tid.get<std::string>());
    return a;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace devbroker
