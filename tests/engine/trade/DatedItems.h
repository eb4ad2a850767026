#pragma once

// Orders and executions as a day's lists sort them: an ID and a date.

#include "engine/core/JQTrade.h"

#include <memory>
#include <string>

namespace tradetest {

template <class Order>
std::shared_ptr<Order> datedOrder(const std::string& id, double date) {
  auto o = std::make_shared<Order>();
  o->setOrderID(id);
  o->setCreatedDate(date);
  return o;
}

inline std::shared_ptr<JQTrade> datedTrade(const std::string& id, double date) {
  auto t = std::make_shared<JQTrade>();
  t->setTradeID(id);
  t->setDate(date);
  return t;
}

}  // namespace tradetest
