#pragma once

// The Hong Kong order ticket: the stock line, the price and quantity with
// their steps, the maximum quantities, buy and sell, the order types with the
// conditional order's trigger line, and the trade input view in place of the
// system keyboard. What it does with the order is JWTradeForm; this screen
// lays out the views, shows the form's state and passes the user's touches
// and keys on. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWSubAccountViewController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWOrderTypeSelectView.h"
#include "ui/trade/JWTradeExpiryWindow.h"
#include "ui/trade/JWTradeForm.h"
#include "ui/trade/JWTradeKeyboard.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/TextField.h"

class JQHOrder;
class JWAlertView;

class JWTradeController : public JWSubAccountViewController,
                          public JWOrderTicket,
                          public JWTradeKeyboardTicket,
                          public uikit::TextFieldDelegate,
                          public JWOrderTypeSelectViewDelegate,
                          public uikit::TableViewDataSource,
                          public uikit::TableViewDelegate,
                          public uikit::GestureRecognizerDelegate {
 public:
  JWTradeController();
  explicit JWTradeController(FromStoryboard);
  ~JWTradeController() override;

  std::shared_ptr<JQOrder> order() const override;
  void setOrder(std::shared_ptr<JQOrder> order) override;
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  // Actions.
  void handleBackButton();
  void handleOrderTypeButton();
  void handleTriggersButton();
  void handleTodayOrderButton();
  void handleCloseOrderLockButton();
  void handleHistoryButton();
  void handleClickQuoteButton();
  void handleUnitButton(uikit::Button& sender);
  void handleMaxButton(uikit::Button& sender);
  void handleTradeButton(uikit::Button& sender);
  void showKeyboard();

  // From the input view.
  void onKeyBoardTouched(const std::string& title, int index) override;
  void tradeKeyboardShouldHideKeyboard(JWTradeKeyboard& keyboard, bool hide) override;
  void spriteViewSelectIten(JWSpriteItem& item, int selection) override;
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView& view, uint64_t quantity) override;
  void commonQuantSettingViewTouchedSettingButtonToShowController(
      JWCommonQuantSettingView& view, std::shared_ptr<uikit::ViewController> controller) override;
  unsigned numberOfColumnInPickerView(JWPickerView&) override;
  unsigned numberOfRowsInColumn(JWPickerView&, unsigned column) override;
  std::string titleForRow(JWPickerView&, unsigned row, unsigned column) override;
  void didSelectRow(JWPickerView&, unsigned row, unsigned column) override;

  // Fields.
  void textFieldDidBeginEditing(uikit::TextField& field) override;
  bool textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                              const std::string& replacement) override;

  void typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& view) override;

  // The drop-down list of the code field.
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;

  // The form's tap ends editing, but not a tap on a control or on the list.
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;

  JWTradeForm& form() { return *form_; }
  JWTradeKeyboard* keyboard() const { return keyboard_.get(); }
  uikit::TextField* textFieldWithTag(int tag) const;
  uikit::Button& buyButton() const { return *buyButton_; }
  uikit::Button& sellButton() const { return *sellButton_; }
  uikit::Button& maxBuyButton() const { return *maxBuyButton_; }
  uikit::Button& maxSellButton() const { return *maxSellButton_; }
  uikit::Button& todayOrderButton() const { return *todayOrderButton_; }
  uikit::Button& orderTypeButton() const { return *orderTypeButton_; }
  uikit::View& bottomTradeView() const { return *bottomTradeView_; }
  uikit::View& triggerView() const { return *triggerView_; }
  uikit::View& symbolsView() const { return *symbolsView_; }
  uikit::Label& currentPriceLabel() const { return *currentPriceLabel_; }
  JWOrderTypeSelectView& typeSelectView() const { return *typeSelectView_; }
  bool isUnfold() const { return isUnfold_; }

 private:
  void buildViews();
  void refresh();
  void layoutForType();
  void updateTopView();
  void updateQuoteState();
  void onKeyboardWillShow(bool show);
  void showTradeSpriteTips();
  void showTradeTodayOrderTips();
  void addTip(unsigned tipsID);
  void showAlert(const std::string& title, const std::string& message,
                 const std::vector<std::pair<std::string, int>>& buttons, std::function<void(int)> handler = {});
  std::shared_ptr<JWTradeController> self();
  std::shared_ptr<uikit::TapGestureRecognizer> tap_;

  std::unique_ptr<JWTradeForm> form_;
  std::unique_ptr<JWTradeKeyboard> keyboard_;
  std::optional<JWTradeExpiryWindow> expiryWindow_;
  uikit::TextField* currentTextField_ = nullptr;
  int laidOutType_ = -1;
  bool isUnfold_ = false;
  bool isHistory_ = false;
  std::vector<platform::ObserverToken> tokens_;

  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<uikit::TextField> stockCodeTextField_, priceTextField_, quantTextField_, triggerPriceTextField_,
      expiredDateTextField_;
  std::shared_ptr<uikit::Label> stockNameLabel_, currentPriceLabel_, delayRemindLabel_, directionLabel_,
      orderEditStockNameLabel_;
  std::shared_ptr<uikit::View> orderEditTopView_, triggerView_, auctionView_, auctionLimitView_, bottomTradeView_,
      symbolsView_, priceDisableImgView_;
  std::shared_ptr<uikit::TableView> symbolsTableView_;
  std::shared_ptr<uikit::Button> historyButton_, refreshButton_, closeOrderLockButton_, priceCutButton_,
      priceAddButton_, quantCutButton_, quantAddButton_, maxBuyButton_, maxSellButton_, buyButton_, sellButton_,
      orderTypeButton_, triggersButton_, todayOrderButton_;
  std::shared_ptr<JWOrderTypeSelectView> typeSelectView_;
};
