#pragma once

// The US order ticket: the ticket screen (JWTicketController) with what the
// US market shows differently: market and normal orders, the price closed for
// a market order, and quantity steps titled by their power of ten. What it
// does with the order is JWUTradeForm. Main thread only.

#include <memory>
#include <string>

#include "ui/trade/JWTicketController.h"
#include "ui/trade/JWTypeListView.h"
#include "ui/trade/JWUTradeForm.h"
#include "ui/trade/JWMarketKeyboards.h"

class JWUTradeController : public JWTicketController {
 public:
  JWUTradeController();
  explicit JWUTradeController(FromStoryboard);

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard&, bool hide) { keyboardShouldHide(hide); }
  void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view);

  JWUTradeForm& form() const { return static_cast<JWUTradeForm&>(ticketForm()); }
  JWUTradeKeyboard* keyboard() const { return &static_cast<JWUTradeKeyboard&>(ticketKeyboard()); }
  JWUOrderTypeSelectView& typeSelectView() const { return *typeSelectView_; }

 protected:
  std::unique_ptr<JWTicketKeyboard> makeKeyboard(const uikit::Rect& frame) override;
  std::shared_ptr<JWTypeListView> makeTypeList() override;
  void buildMarketViews(uikit::View& form) override;
  int orderType() const override;
  void layoutForType() override;
  void refreshMarket() override;
  void showPriceLine() override;
  JQAppData::Stocks historyStocks() const override;

 private:
  // What the input view and the type list tell the screen.
  class Keys final : public JWTicketKeys<JWUTradeKeyboardTicket>, public JWUOrderTypeSelectViewDelegate {
   public:
    explicit Keys(JWUTradeController& screen) : JWTicketKeys(screen), screen_(screen) {}
    void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard& keyboard, bool hide) override {
      screen_.tradeKeyboardShouldHideKeyboard(keyboard, hide);
    }
    void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view) override {
      screen_.typeSelectViewDidSelectedOrderType(view);
    }

   private:
    JWUTradeController& screen_;
  };

  std::shared_ptr<JWUOrderTypeSelectView> typeSelectView_;
  Keys keys_{*this};
};
