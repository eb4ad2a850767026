#pragma once

// The US order ticket's form: what the ticket form does for every market
// (JWTicketForm), with what the US market makes different: market and normal
// (limit) orders, prices stepped by 0.00001 with six digits before the point
// and five after, quantities stepped by their power of ten, and the JSON the
// US trade manager sends.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/JQOrder.h"
#include "ui/trade/JWTicketForm.h"

class JQUOrder;

// The tags of the US ticket's fields, which its input view reads.
enum JWUTradeFieldTag : int { JWUTradeFieldCode = JWTicketFieldCode, JWUTradeFieldPrice = JWTicketFieldPrice,
                              JWUTradeFieldQuantity = JWTicketFieldQuantity };

class JWUTradeForm : public JWTicketForm {
 public:
  static Services defaultServices() { return JWTicketForm::defaultServices(1); }

  explicit JWUTradeForm(Services services = defaultServices());

  std::shared_ptr<JQUOrder> order() const;
  // nullptr starts a new normal order.
  void setOrder(std::shared_ptr<JQUOrder> order);

  // The step buttons' title: 1 to 1000 plain, above as 10K, 1M...
  std::string quantityStepTitle() const;
  // The power of ten of the quantity, at least 1.
  int64_t quantityStep() const override;
  void setOrderType(JQUOrderType type);

  // The buy or the sell button (see JWTicketForm::sendAny).
  using Confirmation = std::function<void(const std::shared_ptr<JQUOrder>& order, std::function<void()> send)>;
  SendRefusal send(bool sell, Confirmation confirm);

 protected:
  std::string typeKeyPath() const override { return platform::keyPath(kOrderKey, JQUOrder::kTypeKey); }
  bool ownsKindOf(const JQOrder& order) const override { return dynamic_cast<const JQUOrder*>(&order) != nullptr; }
  std::shared_ptr<JQOrder> makeOrder(const JQOrder* previous) const override;
  bool priceless() const override;
  // A market order keeps the price typed for a limit order under the closed
  // field, for the way back to a normal order; it goes without it, and no
  // maximum is counted from it.
  void onOrderType() override;
  bool maxBuyKnown() const override { return !priceless(); }
  // Every US stock trades in single shares.
  bool lotKnownWithoutStock() const override { return true; }
  tradeform::FieldRule ruleFor(int tag) const override;
  JQFiveZero priceStep(bool increase) const override;
};
