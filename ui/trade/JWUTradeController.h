#pragma once

// The US order ticket: the stock line, the price and quantity with their
// steps, the maximum quantities, buy and sell, market and normal orders, and
// the US trade input view in place of the system keyboard. What it does with
// the order is JWUTradeForm; this screen lays out the views, shows the form's
// state and passes the user's touches and keys on. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWSubAccountViewController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWUOrderTypeSelectView.h"
#include "ui/trade/JWUTradeForm.h"
#include "ui/trade/JWUTradeKeyboard.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/TextField.h"

class JWUTradeController : public JWSubAccountViewController,
                           public JWOrderTicket,
                           public JWUTradeKeyboardTicket,
                           public uikit::TextFieldDelegate,
                           public JWUOrderTypeSelectViewDelegate,
                           public uikit::TableViewDataSource,
                           public uikit::TableViewDelegate,
                           public uikit::GestureRecognizerDelegate {
 public:
  JWUTradeController();
  explicit JWUTradeController(FromStoryboard);
  ~JWUTradeController() override;

  std::shared_ptr<JQOrder> order() const override;
  void setOrder(std::shared_ptr<JQOrder> order) override;
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void handleBackButton();
  void handleOrderTypeButton();
  void handleTodayOrderButton();
  void handleCloseOrderLockButton();
  void handleHistoryButton();
  void handleUnitButton(uikit::Button& sender);
  void handleMaxButton(uikit::Button& sender);
  void handleTradeButton(uikit::Button& sender);

  void onKeyBoardTouched(const std::string& title, int index) override;
  void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard& keyboard, bool hide) override;
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView& view, uint64_t quantity) override;
  void commonQuantSettingViewTouchedSettingButtonToShowController(
      JWCommonQuantSettingView& view, std::shared_ptr<uikit::ViewController> controller) override;

  void textFieldDidBeginEditing(uikit::TextField& field) override;
  bool textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                              const std::string& replacement) override;
  void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view) override;

  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;

  JWUTradeForm& form() { return *form_; }
  JWUTradeKeyboard* keyboard() const { return keyboard_.get(); }
  uikit::TextField* textFieldWithTag(int tag) const;
  uikit::Button& buyButton() const { return *buyButton_; }
  uikit::Button& sellButton() const { return *sellButton_; }
  uikit::Button& maxBuyButton() const { return *maxBuyButton_; }
  uikit::Button& maxSellButton() const { return *maxSellButton_; }
  uikit::Button& quantAddButton() const { return *quantAddButton_; }
  uikit::Button& todayOrderButton() const { return *todayOrderButton_; }
  uikit::Button& orderTypeButton() const { return *orderTypeButton_; }
  uikit::View& symbolsView() const { return *symbolsView_; }
  uikit::View& priceDisableImgView() const { return *priceDisableImgView_; }
  uikit::Label& currentPriceLabel() const { return *currentPriceLabel_; }
  JWUOrderTypeSelectView& typeSelectView() const { return *typeSelectView_; }
  bool isUnfold() const { return isUnfold_; }

 private:
  void buildViews();
  void refresh();
  void layoutForType();
  void updateTopView();
  void onKeyboardWillShow(bool show);
  JQAppData::Stocks listedStocks() const;
  std::shared_ptr<JWUTradeController> self();

  std::unique_ptr<JWUTradeForm> form_;
  std::unique_ptr<JWUTradeKeyboard> keyboard_;
  uikit::TextField* currentTextField_ = nullptr;
  int laidOutType_ = -1;
  bool isUnfold_ = false;
  bool isHistory_ = false;
  std::vector<platform::ObserverToken> tokens_;
  std::shared_ptr<uikit::TapGestureRecognizer> tap_;

  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<uikit::TextField> stockCodeTextField_, priceTextField_, quantTextField_;
  std::shared_ptr<uikit::Label> stockNameLabel_, currentPriceLabel_, directionLabel_, orderEditStockNameLabel_;
  std::shared_ptr<uikit::View> orderEditTopView_, bottomTradeView_, symbolsView_, priceDisableImgView_;
  std::shared_ptr<uikit::TableView> symbolsTableView_;
  std::shared_ptr<uikit::Button> historyButton_, closeOrderLockButton_, priceCutButton_, priceAddButton_, quantCutButton_,
      quantAddButton_, maxBuyButton_, maxSellButton_, buyButton_, sellButton_, orderTypeButton_, todayOrderButton_;
  std::shared_ptr<JWUOrderTypeSelectView> typeSelectView_;
};
