#pragma once

// The order ticket screen of both markets: the stock line with its drop-down
// list of matches and recent stocks, the price and quantity with their steps,
// the maximum quantities, buy and sell (Tab reaches them after the fields,
// Space or Return presses them; Return in a field never does) through the
// gated send with the confirmation and the refusal alerts, the order type
// list that folds when the form is pushed up and opens on a pull-down, the
// input strip that rides with the input view, and the routing of keys from
// the input view, the desktop keyboard and input methods to the form's field
// rules, a refused key shown on its field. It holds the market's form
// (JWTicketForm) and the market (JWTicketMarket: its rules and what it shows
// differently). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWTicketForm.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/trade/JWTableAnswers.h"
#include "ui/trade/JWTicketKeyboard.h"
#include "ui/trade/JWTicketMarket.h"
#include "ui/trade/JWTypeListView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/TextField.h"

class JWTicketController final : public JWSubAccountViewController, public JWOrderTicket {
 public:
  // Made as the screen registry makes it: on the user's Hong Kong account
  // until the market's rules or a caller set another. The market works on
  // `form`, which the ticket keeps as long as it.
  JWTicketController(FromStoryboard tag, std::unique_ptr<JWTicketForm> form, std::unique_ptr<JWTicketMarket> market);
  // The ticket of a market (JWTradeController, JWUTradeController), made on
  // a form of the market's own, as the screen registry makes it.
  template <class Market>
  static std::shared_ptr<JWTicketController> make() {
    auto form = std::make_unique<typename Market::Form>();
    auto market = std::make_unique<Market>(*form);
    return std::make_shared<JWTicketController>(FromStoryboard{}, std::move(form), std::move(market));
  }
  ~JWTicketController() override;

  std::shared_ptr<JQOrder> order() const override;
  // An order of the other market is not taken: a new order starts.
  void setOrder(std::shared_ptr<JQOrder> order) override;
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  JWTicketForm& form() const { return *form_; }
  JWTicketKeyboard* keyboard() const { return keyboard_.get(); }
  JWTicketMarket& market() const { return *market_; }

  // Actions.
  void handleBackButton();
  void handleOrderTypeButton();
  void handleTodayOrderButton();
  void handleCloseOrderLockButton();
  void handleHistoryButton();
  void handleUnitButton(uikit::Button& sender);
  void handleMaxButton(uikit::Button& sender);
  void handleTradeButton(uikit::Button& sender);

  // From the input view: its keys and its preset quantities.
  void onKeyBoardTouched(const std::string& title, int index);
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView& view, uint64_t quantity);
  void commonQuantSettingViewTouchedSettingButtonToShowController(JWCommonQuantSettingView& view,
                                                                  std::shared_ptr<uikit::ViewController> controller);

  // Fields.
  void textFieldDidBeginEditing(uikit::TextField& field);
  void textFieldDidEndEditing(uikit::TextField& field);
  bool textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                              const std::string& replacement);
  // Enter: the drop-down's only stock is chosen, as a tap on it chooses it.
  bool textFieldShouldReturn(uikit::TextField& field);

  // The drop-down list of the code field.
  int numberOfRowsInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);

  // The form's tap ends editing, but not a tap on a control or on the list.
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch);

  // The form's scroll view: the type list folds and opens with it.
  void scrollViewDidScroll(uikit::ScrollView& scrollView);
  void scrollViewWillEndDragging(uikit::ScrollView& scrollView, uikit::Point velocity, uikit::Point* target);

  uikit::TextField* textFieldWithTag(int tag) const;
  uikit::Button& buyButton() const { return *buyButton_; }
  uikit::Button& sellButton() const { return *sellButton_; }
  uikit::Button& maxBuyButton() const { return *maxBuyButton_; }
  uikit::Button& maxSellButton() const { return *maxSellButton_; }
  uikit::Button& priceAddButton() const { return *priceAddButton_; }
  uikit::Button& priceCutButton() const { return *priceCutButton_; }
  uikit::Button& quantAddButton() const { return *quantAddButton_; }
  uikit::Button& quantCutButton() const { return *quantCutButton_; }
  uikit::Button& todayOrderButton() const { return *todayOrderButton_; }
  uikit::Button& orderTypeButton() const { return *orderTypeButton_; }
  uikit::Button& historyButton() const { return *historyButton_; }
  uikit::View& bottomTradeView() const { return *bottomTradeView_; }
  uikit::View& symbolsView() const { return *symbolsView_; }
  uikit::TableView& symbolsTableView() const { return *symbolsTableView_; }
  uikit::View& priceDisableImgView() const { return *priceDisableImgView_; }
  uikit::Label& stockNameLabel() const { return *stockNameLabel_; }
  uikit::Label& currentPriceLocLabel() const { return *currentPriceLocLabel_; }
  uikit::Label& currentPriceLabel() const { return *currentPriceLabel_; }
  uikit::ScrollView& scrollView() const { return *scrollView_; }
  bool isUnfold() const { return isUnfold_; }

  // The trade-password gate this ticket's orders pass (the program's prompt
  // unless handed another).
  void setPasswordGate(std::shared_ptr<JQTradePasswordGate> gate) { form_->setPasswordGate(std::move(gate)); }

  // For the markets' own views and reactions.
  void refresh();
  // The fold button of the input view, as each market's keyboard tells it.
  void keyboardShouldHide(bool hide);
  std::shared_ptr<uikit::TextField> makeField(uikit::View& parent, const uikit::Rect& frame, int tag);
  // Labels and buttons in the ticket's fonts and colours.
  static std::shared_ptr<uikit::Label> makeLabel(uikit::View& parent, const uikit::Rect& frame, const std::string& text,
                                                 bool dim = false, double size = 15);
  static std::shared_ptr<uikit::Button> makeButton(uikit::View& parent, const uikit::Rect& frame,
                                                   const std::string& title, std::function<void(uikit::Button&)> action,
                                                   const char* image = "btn_normal.png");
  void showAlert(const std::string& title, const std::string& message,
                 const std::vector<std::pair<std::string, int>>& buttons, std::function<void(int)> handler = {});
  void listen(platform::ObserverToken token) { tokens_.push_back(std::move(token)); }

 private:
  void buildViews();
  void updateTopView();
  void onKeyboardWillShow(bool show);
  JQAppData::Stocks listedStocks() const;
  void hideList();

  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<uikit::TextField> stockCodeTextField_, priceTextField_, quantTextField_;
  std::shared_ptr<uikit::Label> stockNameLabel_, currentPriceLocLabel_, currentPriceLabel_, directionLabel_,
      orderEditStockNameLabel_;
  std::shared_ptr<uikit::View> orderEditTopView_, bottomTradeView_, symbolsView_, priceDisableImgView_;
  std::shared_ptr<uikit::TableView> symbolsTableView_;
  std::shared_ptr<uikit::Button> historyButton_, closeOrderLockButton_, priceCutButton_, priceAddButton_,
      quantCutButton_, quantAddButton_, maxBuyButton_, maxSellButton_, buyButton_, sellButton_, orderTypeButton_,
      todayOrderButton_;

  // The delegate of the form's fields, its drop-down list, its tap and its
  // scroll view: each call goes to the screen.
  class Views final : public JWTableAnswers<JWTicketController>,
                      public uikit::TextFieldDelegate,
                      public uikit::GestureRecognizerDelegate {
   public:
    using JWTableAnswers::JWTableAnswers;
    void textFieldDidBeginEditing(uikit::TextField& field) override { screen_.textFieldDidBeginEditing(field); }
    void textFieldDidEndEditing(uikit::TextField& field) override { screen_.textFieldDidEndEditing(field); }
    bool textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                                const std::string& replacement) override {
      return screen_.textFieldShouldChangeCharactersInRange(field, range, replacement);
    }
    bool textFieldShouldReturn(uikit::TextField& field) override { return screen_.textFieldShouldReturn(field); }
    bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override {
      return screen_.gestureRecognizerShouldReceiveTouch(recognizer, touch);
    }
  };

  Views views_{*this};
  std::unique_ptr<JWTicketForm> form_;
  // Declared after the form, which it works on, so that it goes first.
  std::unique_ptr<JWTicketMarket> market_;
  std::unique_ptr<JWTicketKeyboard> keyboard_;
  std::shared_ptr<JWTypeListView> typeList_;
  std::shared_ptr<uikit::TapGestureRecognizer> tap_;
  std::vector<uikit::TextField*> fields_;
  uikit::TextField* currentTextField_ = nullptr;
  std::vector<platform::ObserverToken> tokens_;
  int laidOutType_ = -1;
  bool isUnfold_ = false;
  bool isHistory_ = false;
};

// What a market's input view tells every ticket (its keys and its preset
// quantities), passed on to the market's ticket; Ticket is the market's own
// protocol of its input view, which the market's part completes.
template <class Ticket>
class JWTicketKeys : public Ticket {
 public:
  explicit JWTicketKeys(JWTicketMarket& market) : market_(market) {}
  void onKeyBoardTouched(const std::string& title, int index) override {
    market_.ticket().onKeyBoardTouched(title, index);
  }
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView& view, uint64_t quantity) override {
    market_.ticket().commonQuantSettingViewDidSelectedQuantiy(view, quantity);
  }
  void commonQuantSettingViewTouchedSettingButtonToShowController(
      JWCommonQuantSettingView& view, std::shared_ptr<uikit::ViewController> controller) override {
    market_.ticket().commonQuantSettingViewTouchedSettingButtonToShowController(view, std::move(controller));
  }

 private:
  JWTicketMarket& market_;
};
