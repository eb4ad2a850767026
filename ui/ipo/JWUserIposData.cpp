/*
 * Swaps the whole list between a will-change and a did-change call, so the assignment must stay
 * between the two, and answers key lookups from the same member.
 */
#include "ui/ipo/JWUserIposData.h"

#include <algorithm>

void JWUserIposData::setSubscribeOrders(Orders orders) {
  willChangeValueForKey(kSubscribeOrdersKey);
  subscribeOrders_ = std::move(orders);
  didChangeValueForKey(kSubscribeOrdersKey);
}

bool JWUserIposData::removeSubscribeOrder(const JWIPOOrder* order) {
  // Compares addresses, not contents: a separate record with equal fields is not found.
  const auto it = std::find_if(subscribeOrders_.begin(), subscribeOrders_.end(),
                               [order](const auto& o) { return o.get() == order; });
  if (it == subscribeOrders_.end()) return false;
  subscribeOrders_.erase(it);
  return true;
}

std::optional<platform::Value> JWUserIposData::valueForKey(std::string_view key) const {
  if (key == kSubscribeOrdersKey) return platform::toValue(subscribeOrders_);
  return std::nullopt;
}
