#pragma once

// The details tab of the quote screen: the strength bar, the order book of 5
// or 10 levels with a button that switches between them, and below them the
// buying and selling broker queues. Observing the queues is the stock's
// broker-queue subscription; the order book and the strength bar observe the
// depth themselves. The host gives the tab its stock while the tab shows and
// none while it does not. Main thread only.

#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableView.h"

class JQIssuerBroker;
class JQStock;
class JWSpriteStrengthView;
class JWSpriteView;

class JWTickerController : public JWBaseViewController, public uikit::TableViewDataSource {
 public:
  using Issuers = std::vector<std::shared_ptr<JQIssuerBroker>>;

  // The identifier the quote screen instantiates the tab with.
  static constexpr const char* kIdentifier = "JWTickerController";
  static void registerScreen();

  JWTickerController();
  ~JWTickerController() override;

  // Only a different stock changes anything; loads the view when needed.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Lets both broker tables scroll, or not.
  void setScrollEnable(bool enable);
  // Switches the order book between 5 and 10 levels, animated.
  void handleExchangeSpriteStateButton();

  void loadView() override;
  void viewDidLoad() override;

  // Views of the tab (loaded with it).
  JWSpriteView* spriteView() const { return spriteView_.get(); }
  JWSpriteStrengthView* strengthView() const { return strengthView_.get(); }
  uikit::View* tickerView() const { return tickerView_.get(); }
  uikit::TableView* buyTableView() const { return buyTableView_.get(); }
  uikit::TableView* askTableView() const { return askTableView_.get(); }
  uikit::Label* buySpriteTitleLabel() const { return buySpriteTitleLabel_.get(); }
  uikit::Label* askSpriteTitleLabel() const { return askSpriteTitleLabel_.get(); }
  uikit::Label* buyTitlelabel() const { return buyTitlelabel_.get(); }
  uikit::Label* askTitleLabel() const { return askTitleLabel_.get(); }
  uikit::Button* exChangeSpriteStateButton() const { return exChangeSpriteStateButton_.get(); }
  const Issuers& buyIssuers() const { return buyIssuers_; }
  const Issuers& askIssuers() const { return askIssuers_; }

  // Tables.
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;

 private:
  void issuersChanged(bool ask);
  const Issuers* issuersFor(const uikit::TableView& table) const;

  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JWSpriteView> spriteView_;
  std::shared_ptr<JWSpriteStrengthView> strengthView_;
  std::shared_ptr<uikit::View> tickerView_;
  std::shared_ptr<uikit::TableView> buyTableView_;
  std::shared_ptr<uikit::TableView> askTableView_;
  std::shared_ptr<uikit::Label> buySpriteTitleLabel_;
  std::shared_ptr<uikit::Label> askSpriteTitleLabel_;
  std::shared_ptr<uikit::Label> buyTitlelabel_;
  std::shared_ptr<uikit::Label> askTitleLabel_;
  std::shared_ptr<uikit::Button> exChangeSpriteStateButton_;
  Issuers buyIssuers_;
  Issuers askIssuers_;
  std::vector<platform::ObserverToken> observations_;
};
