#pragma once

// The positions screen of one trading account (the menu opens it for the
// user's Hong Kong or US account): cash, stock value and net asset value
// above the list of holdings, or the account-opening page while the account
// is not open. Rows follow their positions live; a row opens the stock's
// quote screen, its sell button asks the root for a Hong Kong sell ticket;
// the details button opens the capital account. The account-information
// notification is taken from any sender and acted on only when it is the
// current user's Hong Kong account, so nothing compares against a freed
// account. Observations are tokens, dropped with the screen.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQSubAccount.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWNumberLabel.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/trade/JWAccountWatch.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/trade/JWTableAnswers.h"
#include "ui/uikit/TableView.h"

class JQPosition;
class JWPositionCell;
class JWPositionHeaderCell;

class JWPositionController : public JWSubAccountViewController, public uikit::ActionSheetDelegate {
 public:
  static constexpr const char* kIdentifier = "JWAccountController";
  static constexpr int kCallButtonTag = 123;
  static constexpr int kWebsiteButtonTag = 456;
  static constexpr int kQuoteOpenerCode = 12;
  static constexpr unsigned kDetailsTipID = 14;

  JWPositionController();
  explicit JWPositionController(FromStoryboard tag);
  ~JWPositionController() override;

  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;
  const JQSubAccount::Positions& userPositions() const { return userPositions_; }
  bool hadViewAccountDetails() const { return hadViewAccountDetails_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Actions.
  void onDetailButton();
  void onNotOpenButton(uikit::Button& sender);
  void sellPosition(const std::shared_ptr<JQPosition>& position);

  // The list.
  int numberOfRowsInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  double heightForHeaderInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section);
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);

  void actionSheetClickedButtonAtIndex(uikit::ActionSheet& sheet, int buttonIndex) override;

  // The appearances of positions screens counted together: the details tip
  // waits for the second. Whoever makes the screens hands all of them one
  // counter (the screen registry's maker does); a screen made alone counts
  // its own.
  struct AppearanceCounter {
    int appearances = 0;
  };
  void setAppearanceCounter(std::shared_ptr<AppearanceCounter> counter);
  int appearanceCount() const { return appearances_->appearances; }

  uikit::TableView* tableView() const { return tableView_.get(); }
  uikit::View* vipView() const { return vipView_.get(); }
  uikit::View* notOpenView() const { return notOpenView_.get(); }
  uikit::ImageView* notOpenImageView() const { return notOpenImageView_.get(); }
  uikit::Label* notOpenUserLabel() const { return notOpenUserLabel_.get(); }
  uikit::Label* userCashLabel() const { return userCashLabel_.get(); }
  uikit::Label* userPositionValueLabel() const { return userPositionValueLabel_.get(); }
  uikit::Label* totalValueLabel() const { return totalValueLabel_.get(); }
  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  uikit::Button* detailButton() const { return detailButton_.get(); }
  uikit::Button* callButton() const { return callButton_.get(); }
  uikit::Button* officialWebsiteButton() const { return officialWebsiteButton_.get(); }
  const std::shared_ptr<JWPositionHeaderCell>& headerView() const { return headerView_; }

 private:
  JWTableAnswers<JWPositionController> answers_{*this};

  void build();
  void observeSubAccount();
  void accountInfoResponsed(const void* sender);
  void refreshAccountMessage();
  void refreshTradeButtonTag();
  void refreshFigures();
  void reloadPositions();
  bool isUserHKAccount() const;
  void showDetailsTip();

  JQSubAccount::Positions userPositions_;
  std::shared_ptr<JWPositionHeaderCell> headerView_;
  bool hadViewAccountDetails_ = false;
  std::shared_ptr<AppearanceCounter> appearances_ = std::make_shared<AppearanceCounter>();

  std::shared_ptr<uikit::Button> tradeButton_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<uikit::View> vipView_;
  std::shared_ptr<uikit::Label> cashLabel_, positionLabel_, totalValueLocLabel_;
  std::shared_ptr<uikit::Label> userCashLabel_, userPositionValueLabel_;
  std::shared_ptr<JWNumberLabel> totalValueLabel_;
  std::shared_ptr<uikit::Button> detailButton_;
  std::shared_ptr<uikit::View> notOpenView_, notOpenTopView_;
  std::shared_ptr<uikit::ImageView> notOpenTopBgImageView_, notOpenImageView_;
  std::shared_ptr<uikit::Label> notOpenUserLabel_, notOpenLongLabel_;
  std::shared_ptr<uikit::Button> callButton_, officialWebsiteButton_;
  std::shared_ptr<uikit::ActionSheet> sheet_;

  platform::ObserverToken accountInfoToken_;
  JWAccountWatch<JWPositionController> accountTokens_;
};
