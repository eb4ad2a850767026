#include "devbroker/HKPaperAccount.h"

#include <algorithm>
#include <limits>

namespace devbroker {

namespace {

// Money of a quantity at a price, saturating instead of overflowing.
int64_t valueOf(uint64_t quantity, uint32_t price) {
  unsigned __int128 v = static_cast<unsigned __int128>(quantity) * price;
  const auto max = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(v > max ? max : v);
}

bool crosses(const HKPaperOrder& order, uint32_t market) {
  if (order.orderType == 1) return true;  // auction: takes the market
  return order.sell ? order.price <= market : order.price >= market;
}

}  // namespace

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

int64_t HKPaperAccount::frozen() const {
  int64_t total = 0;
  for (const auto& o : orders_)
    if (!o.sell && o.working()) total += valueOf(o.remaining(), o.price);
  return total;
}

std::vector<HKPaperPosition> HKPaperAccount::positions() const {
  std::vector<HKPaperPosition> out;
  for (const auto& [code, p] : positions_)
    if (p.quantity > 0) out.push_back(p);
  return out;
}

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

HKPaperPosition& HKPaperAccount::holding(const std::string& code) {
  auto& p = positions_[code];
  if (p.code.empty()) p.code = p.name = code;
  return p;
}

void HKPaperAccount::release(HKPaperOrder& order) {
  // A sell gives back the shares it reserved.
  if (order.sell) holding(order.code).tradeable += order.remaining();
}

HKPaperAccount::Outcome HKPaperAccount::place(bool sell, uint8_t orderType, const std::string& code,
                                              uint64_t quantity, uint32_t price, uint64_t now,
                                              const PriceSource& prices) {
  Outcome out;
  const auto market = prices(code);
  if (!market || quantity == 0 || orderType > 4) {
    out.error = kSystemError;
    return out;
  }
  const uint32_t reference = orderType == 1 ? *market : price;
  if (!sell && valueOf(quantity, reference) > cash() - frozen()) {
    out.error = kInsufficientFunds;
    return out;
  }
  if (sell) {
    auto* p = position(code);
    if (!p || p->tradeable < quantity) {
      out.error = kSystemError;
      return out;
    }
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
  orders_.push_back(o);
  out.changes.orders.push_back(o);
  out.changes.account = true;
  out.changes.merge(matchOrder(orders_.back(), now, prices));
  out.order = *findOrder(o.orderID);
  return out;
}

HKPaperAccount::Outcome HKPaperAccount::placeTrigger(bool sell, uint8_t triggerType, uint32_t triggerPrice,
                                                     uint64_t expiry, const std::string& code, uint64_t quantity,
                                                     uint32_t price, uint64_t now, const PriceSource& prices) {
  Outcome out;
  if (!prices(code) || quantity == 0) {
    out.error = kSystemError;
    return out;
  }
  HKPaperTrigger t;
  t.orderID = nextOrderID_++;
  t.sell = sell;
  t.triggerType = triggerType;
  t.triggerPrice = triggerPrice;
  t.expiry = expiry;
  t.code = t.name = code;
  t.price = price;
  t.quantity = quantity;
  t.created = now;
  triggers_.push_back(t);
  out.trigger = t;
  out.changes.triggers.push_back(t);
  return out;
}

HKPaperAccount::Outcome HKPaperAccount::modify(uint64_t orderID, uint64_t quantity, uint32_t price, uint64_t now,
                                               const PriceSource& prices) {
  Outcome out;
  auto* o = findOrder(orderID);
  if (!o || !o->working()) {
    out.error = kNoSuchOrder;
    return out;
  }
  if (quantity <= o->filled) {
    out.error = kSystemError;
    return out;
  }
  const uint64_t newRemaining = quantity - o->filled;
  if (o->sell) {
    auto& p = holding(o->code);
    const uint64_t available = p.tradeable + o->remaining();
    if (newRemaining > available) {
      out.error = kSystemError;
      return out;
    }
    p.tradeable = available - newRemaining;
  } else {
    const int64_t freed = valueOf(o->remaining(), o->price);
    if (valueOf(newRemaining, price) > cash() - frozen() + freed) {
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

HKPaperAccount::Outcome HKPaperAccount::modifyTrigger(uint64_t orderID, uint8_t triggerType, uint32_t triggerPrice,
                                                      uint64_t expiry, uint64_t quantity, uint32_t price, uint64_t now,
                                                      const PriceSource& prices) {
  Outcome out;
  auto* t = findTrigger(orderID);
  if (!t || t->state != 0 || quantity == 0) {
    out.error = t ? kSystemError : kNoSuchOrder;
    return out;
  }
  t->triggerType = triggerType;
  t->triggerPrice = triggerPrice;
  t->expiry = expiry;
  t->quantity = quantity;
  t->price = price;
  out.changes.triggers.push_back(*t);
  out.changes.merge(match(now, prices));
  return out;
}

HKPaperAccount::Outcome HKPaperAccount::setting(uint64_t orderID, uint8_t action, bool all, uint64_t now,
                                                const PriceSource& prices) {
  Outcome out;
  if (action > 3) {
    out.error = kSystemError;
    return out;
  }
  std::vector<HKPaperOrder*> targets;
  if (all && orderID == 0) {
    for (auto& o : orders_) targets.push_back(&o);
  } else if (auto* o = findOrder(orderID)) {
    targets.push_back(o);
  } else {
    out.error = kNoSuchOrder;
    return out;
  }
  for (auto* o : targets) {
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
        if (o->enabled && o->working()) o->enabled = false, changed = true;
        break;
      case 2:
        if (!o->enabled) o->enabled = true, changed = true;
        break;
      case 3:  // delete: only what never filled
        if (o->filled == 0 && o->status != 3) {
          if (o->working()) release(*o);
          o->status = 3;
          changed = true;
        }
        break;
    }
    if (changed) out.changes.orders.push_back(*o);
  }
  if (!all && out.changes.orders.empty()) {
    out.error = kSystemError;  // nothing this action applies to
    return out;
  }
  out.changes.account = !out.changes.orders.empty();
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
      if (t->state == 4) continue;
      t->state = 4;
      out.changes.triggers.push_back(*t);
    }
  }
  return out;
}

void HKPaperAccount::fill(HKPaperOrder& order, uint64_t quantity, uint32_t price, uint64_t now,
                          HKPaperChanges& changes) {
  const int64_t value = valueOf(quantity, price);
  auto& p = holding(order.code);
  if (order.sell) {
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

HKPaperChanges HKPaperAccount::matchOrder(HKPaperOrder& order, uint64_t now, const PriceSource& prices) {
  HKPaperChanges changes;
  if (!order.working() || !order.enabled) return changes;
  const auto market = prices(order.code);
  if (!market || *market == 0 || !crosses(order, *market)) return changes;
  fill(order, std::min(order.remaining(), maxFillPerMatch_), *market, now, changes);
  changes.orders.push_back(order);
  return changes;
}

HKPaperChanges HKPaperAccount::match(uint64_t now, const PriceSource& prices) {
  HKPaperChanges changes;
  for (auto& t : triggers_) {
    if (t.state != 0) continue;
    if (t.expiry != 0 && now > t.expiry) {
      t.state = 3;
      changes.triggers.push_back(t);
      continue;
    }
    const auto market = prices(t.code);
    if (!market || *market == 0) continue;
    // A buy waits for the price to come down to the trigger, a sell for it
    // to rise to it.
    const bool due = t.sell ? *market >= t.triggerPrice : *market <= t.triggerPrice;
    if (!due) continue;
    t.triggerTime = now;
    auto placed = place(t.sell, 0, t.code, t.quantity, t.price, now, prices);
    if (placed.error != 0) {
      t.state = 2;
    } else {
      t.state = 1;
      t.createdOrderID = placed.order->orderID;
      changes.merge(std::move(placed.changes));
    }
    changes.triggers.push_back(t);
  }
  for (size_t i = 0; i < orders_.size(); ++i) changes.merge(matchOrder(orders_[i], now, prices));
  return changes;
}

}  // namespace devbroker
