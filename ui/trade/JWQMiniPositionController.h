#pragma once

// The quote screen's position panel: the user's holding of the shown stock
// in the account of the stock's market (quantity, sellable quantity, profit,
// today's profit, market value, cost, profit ratio, today's traded value),
// live, with a trade button that asks the quote screen for a ticket and a
// close button. Observations are tokens: a position that leaves the
// account's list (sold out) is dropped with its observations and the panel
// shows "0"; the delayed close after the trade button holds the panel
// weakly, so it never runs on a panel that has gone with its quote screen.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWNumberLabel.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/quote/JWQMiniPositionShowing.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

class JQPosition;
class JQStock;

class JWQMiniPositionController : public JWSubAccountViewController, public JWQMiniPositionShowing {
 public:
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kCloseDelay = 1.0;

  JWQMiniPositionController() = default;
  explicit JWQMiniPositionController(FromStoryboard tag) : JWSubAccountViewController(tag) {}
  ~JWQMiniPositionController() override;

  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Another stock object: the account of its market, its price observed; the
  // same stock again changes nothing.
  void setStock(std::shared_ptr<JQStock> stock) override;
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;
  const std::shared_ptr<JQPosition>& position() const { return position_; }

  void loadView() override;
  void viewDidLoad() override;

  void onTradeButton();
  void onCancelButton();

  // Money figures: one decimal strictly inside ±9,999,999.00, else compact.
  static std::string stringJudgeValue(int64_t amount);

  uikit::Label* myQuantityLabel() const { return values_[kQuantity].get(); }
  uikit::Label* maxCouldSellLabel() const { return values_[kTradeable].get(); }
  uikit::Label* profitLabel() const { return values_[kProfit].get(); }
  uikit::Label* todayProfitLabel() const { return values_[kTodayProfit].get(); }
  uikit::Label* referenceValueLabel() const { return values_[kValue].get(); }
  uikit::Label* costLabel() const { return values_[kCost].get(); }
  uikit::Label* profitRatioLabel() const { return values_[kRatio].get(); }
  uikit::Label* todayValueLabel() const { return values_[kTodayValue].get(); }
  uikit::Label* accountLabel() const { return accountLabel_.get(); }
  uikit::Label* currencyLabel() const { return currencyLabel_.get(); }
  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }

 private:
  enum Value { kQuantity, kTradeable, kProfit, kTodayProfit, kValue, kCost, kRatio, kTodayValue, kValueCount };

  void observeSubAccount();
  void subAccountChanged();
  void findPosition();
  void dropPosition();
  void redraw();

  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JQPosition> position_;
  std::shared_ptr<uikit::Label> title_;
  std::vector<std::shared_ptr<uikit::Label>> captions_;
  std::vector<std::shared_ptr<JWNumberLabel>> values_;
  std::shared_ptr<uikit::Label> accountLabel_;
  std::shared_ptr<uikit::Label> currencyLabel_;
  std::shared_ptr<uikit::ImageView> backgroundImageView_;
  std::shared_ptr<uikit::Button> tradeButton_;
  std::shared_ptr<uikit::Button> cancelButton_;
  std::shared_ptr<uikit::View> buttonBorderView_;
  platform::ObserverToken priceToken_;
  platform::ObserverToken positionsToken_;
  std::vector<platform::ObserverToken> positionTokens_;
  platform::ObserverToken greenIncreaseToken_;
  bool closing_ = false;
};
