#pragma once

// What the root container answers for screens that open an order ticket
// with an order made for it (the quote screen's trade button): a JQHOrder
// opens the Hong Kong ticket, a JQUOrder the US one; none, a blank Hong
// Kong ticket.

#include <memory>

class JQOrder;

class JWTradeOrderPresenting {
 public:
  virtual ~JWTradeOrderPresenting() = default;
  virtual void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) = 0;
};
