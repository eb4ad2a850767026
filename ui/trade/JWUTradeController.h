#pragma once

// The US market of the order ticket (JWTicketController): market and normal
// orders, the price closed for a market order, and quantity steps titled by
// their power of ten. What it does with the order is JWUTradeForm. Main
// thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/trade/JWMarketKeyboards.h"
#include "ui/trade/JWTicketController.h"
#include "ui/trade/JWTicketMarket.h"
#include "ui/trade/JWTypeListView.h"
#include "ui/trade/JWUTradeForm.h"

class JWUTradeController final : public JWTicketMarket {
 public:
  using Form = JWUTradeForm;

  explicit JWUTradeController(JWUTradeForm& form);

  std::unique_ptr<JWTicketKeyboard> makeKeyboard(const uikit::Rect& frame) override;
  std::shared_ptr<JWTypeListView> makeTypeList() override;
  void buildViews(uikit::View& form) override;
  void appeared() override;
  int orderType() const override;
  void layoutForType() override;
  void refresh() override;

  void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard&, bool hide) { ticket().keyboardShouldHide(hide); }
  void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view);

  JWUTradeForm& form() const { return form_; }
  JWUTradeKeyboard* keyboard() const { return keyboard_; }
  JWUOrderTypeSelectView& typeSelectView() const { return *typeSelectView_; }

 private:
  // What the input view and the type list tell the market and the ticket.
  class Keys final : public JWTicketKeys<JWUTradeKeyboardTicket>, public JWUOrderTypeSelectViewDelegate {
   public:
    explicit Keys(JWUTradeController& market) : JWTicketKeys(market), market_(market) {}
    void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard& keyboard, bool hide) override {
      market_.tradeKeyboardShouldHideKeyboard(keyboard, hide);
    }
    void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view) override {
      market_.typeSelectViewDidSelectedOrderType(view);
    }

   private:
    JWUTradeController& market_;
  };

  JWUTradeForm& form_;
  // Made by makeKeyboard; the ticket owns it.
  JWUTradeKeyboard* keyboard_ = nullptr;
  std::shared_ptr<JWUOrderTypeSelectView> typeSelectView_;
  Keys keys_{*this};
};
