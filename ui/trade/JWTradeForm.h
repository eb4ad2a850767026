#pragma once

// The Hong Kong order ticket's form: what the ticket form does for every
// market (JWTicketForm), with what Hong Kong makes different: the order types
// (normal, conditional, auction, auction limit) with the conditional order's
// trigger price and expiry, prices stepped by the spread tables and carried
// as thousandths, the automatic choice of a five-character code, the
// refreshed quotes and the order book's levels.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/JQOrder.h"
#include "ui/trade/JWTicketForm.h"

class JQHOrder;
class JQSprite;
class JQStock;

// The tags of the ticket's fields, which the input view reads to choose its page.
enum JWTradeFieldTag : int { JWTradeFieldCode = JWTicketFieldCode, JWTradeFieldPrice = JWTicketFieldPrice,
                             JWTradeFieldQuantity = JWTicketFieldQuantity, JWTradeFieldTriggerPrice = 3,
                             JWTradeFieldExpiry = 4 };

class JWTradeForm : public JWTicketForm {
 public:
  static Services defaultServices();

  explicit JWTradeForm(Services services = defaultServices());

  std::shared_ptr<JQHOrder> order() const;
  // nullptr starts a new normal order.
  void setOrder(std::shared_ptr<JQHOrder> order);

  const std::string& triggerPriceText() const { return triggerPriceText_; }
  bool shouldUseClickRefreshPrice() const { return usesClickRefresh(); }
  void setShouldUseClickRefreshPrice(bool use) { setShouldUseClickRefresh(use); }

  // A refreshed quote arrived for `stock` (kJQNotifyQuoteClickRefreshInfoFinish).
  void refreshedQuoteArrived(const JQStock* stock);
  // The user focused the code field: a shown ".HK" goes.
  void codeFieldDidBeginEditing();
  // A level of the order book touched: 1 price and volume, 2 price, 3 volume.
  void selectLevel(const JQSprite& level, int selection);

  // The step buttons' titles: the steps priceStep and quantityStep take.
  std::string priceStepTitle(bool increase) const;
  std::string quantityStepTitle() const;

  // The buy or the sell button (see JWTicketForm::sendAny).
  using Confirmation = std::function<void(const std::shared_ptr<JQHOrder>& order, std::function<void()> send)>;
  SendRefusal send(bool sell, Confirmation confirm);

 protected:
  std::string typeKeyPath() const override { return platform::keyPath(kOrderKey, JQHOrder::kOrderTypeKey); }
  void registerMarketObservations() override;
  bool ownsKindOf(const JQOrder& order) const override { return dynamic_cast<const JQHOrder*>(&order) != nullptr; }
  std::shared_ptr<JQOrder> makeOrder(const JQOrder* previous) const override;
  bool priceless() const override;
  void onOrderType() override;
  int focusForStock() const override;
  void onNoStock() override;
  bool completeBeyondPriceAndQuantity() const override;
  std::string* extraFieldText(int tag) override;
  tradeform::FieldRule ruleFor(int tag) const override;
  void applyExtraField(int tag, const std::string& typed) override;
  JQFiveZero priceStep(bool increase) const override;
  int64_t quantityStep() const override;
  bool choosesFromAnswer(const std::string& trimmed) const override;
  void prepareForSend() override;
  SendRefusal refusalBeforeGate() override;

 private:
  void onTriggerPrice();

  std::string triggerPriceText_;
};
