#pragma once

// The Hong Kong market of the order ticket (JWTicketController): the order
// types with the conditional order's trigger line and expiry picker and the
// auction notes, price steps titled by the spread tables, the delayed-quote
// remark with its refresh button, the order book's levels in the input view,
// and the coach marks. What it does with the order is JWTradeForm. Main
// thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/trade/JWTypeListView.h"
#include "ui/trade/JWTicketController.h"
#include "ui/trade/JWTicketMarket.h"
#include "ui/trade/JWTradeExpiryWindow.h"
#include "ui/trade/JWTradeForm.h"
#include "ui/trade/JWMarketKeyboards.h"
#include "ui/trade/JWTableAnswers.h"

class JQHOrder;
class JQStock;

class JWTradeController final : public JWTicketMarket {
 public:
  using Form = JWTradeForm;

  explicit JWTradeController(JWTradeForm& form);

  std::unique_ptr<JWTicketKeyboard> makeKeyboard(const uikit::Rect& frame) override;
  std::shared_ptr<JWTypeListView> makeTypeList() override;
  void buildViews(uikit::View& form) override;
  void loaded() override;
  void appeared() override;
  int orderType() const override;
  void layoutForType() override;
  void refresh() override;
  void fieldBeganEditing(uikit::TextField& field, double& offset) override;
  bool focusAllowed(int tag) override;

  // Actions.
  void handleTriggersButton();
  void handleClickQuoteButton();
  void showKeyboard();

  // From the input view.
  void tradeKeyboardShouldHideKeyboard(JWTradeKeyboard&, bool hide) { ticket().keyboardShouldHide(hide); }
  void spriteViewSelectIten(JWSpriteItem& item, int selection);
  unsigned numberOfColumnInPickerView(JWPickerView&);
  unsigned numberOfRowsInColumn(JWPickerView&, unsigned column);
  std::string titleForRow(JWPickerView&, unsigned row, unsigned column);
  void didSelectRow(JWPickerView&, unsigned row, unsigned column);

  void typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& view);

  JWTradeForm& form() const { return form_; }
  JWTradeKeyboard* keyboard() const { return keyboard_; }
  uikit::View& triggerView() const { return *triggerView_; }
  uikit::View& auctionView() const { return *auctionView_; }
  uikit::Label& delayRemindLabel() const { return *delayRemindLabel_; }
  uikit::Button& refreshButton() const { return *refreshButton_; }
  JWOrderTypeSelectView& typeSelectView() const { return *typeSelectView_; }

 private:
  void updateQuoteState();
  void showTradeSpriteTips();
  void showTradeTodayOrderTips();
  void addTip(unsigned tipsID);
  void showPriceLine();
  void orderSent();

  // What the input view and the type list tell the market and the ticket.
  class Keys final : public JWPickerAnswers<JWTradeController, JWTicketKeys<JWTradeKeyboardTicket>>,
                     public JWOrderTypeSelectViewDelegate {
   public:
    explicit Keys(JWTradeController& market) : JWPickerAnswers(market, market), market_(market) {}
    void tradeKeyboardShouldHideKeyboard(JWTradeKeyboard& keyboard, bool hide) override {
      market_.tradeKeyboardShouldHideKeyboard(keyboard, hide);
    }
    void spriteViewSelectIten(JWSpriteItem& item, int selection) override {
      market_.spriteViewSelectIten(item, selection);
    }
    void typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& view) override {
      market_.typeSelectViewDidSelectedOrderType(view);
    }

   private:
    JWTradeController& market_;
  };

  JWTradeForm& form_;
  // Made by makeKeyboard; the ticket owns it.
  JWTradeKeyboard* keyboard_ = nullptr;
  Keys keys_{*this};

  std::optional<JWTradeExpiryWindow> expiryWindow_;
  // The stock whose price the price line shows, and whether it had none yet.
  std::weak_ptr<JQStock> priceLineStock_;
  bool priceLineEmpty_ = true;
  std::shared_ptr<uikit::TextField> triggerPriceTextField_, expiredDateTextField_;
  std::shared_ptr<uikit::Label> delayRemindLabel_;
  std::shared_ptr<uikit::View> triggerView_, auctionView_, auctionLimitView_;
  std::shared_ptr<uikit::Button> refreshButton_, triggersButton_;
  std::shared_ptr<JWOrderTypeSelectView> typeSelectView_;
};
