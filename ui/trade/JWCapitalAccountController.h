#pragma once

// The capital account of one trading account: the profile, the capital
// figures with a ring of stock value against cash, today's trading
// statistics with the share card button, and the commission-free period and
// quote rights with the switch to real-time quotes. All figures follow the
// engine's objects live through tokens dropped with the screen.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWRingView.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/trade/JWAccountWatch.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"

class JQDateFormatter;

class JWCapitalAccountController : public JWSubAccountViewController {
 public:
  static constexpr const char* kIdentifier = "JWCapitalAccountController";
  static constexpr unsigned kShareTipID = 12;
  static constexpr double kContentHeight = 550;

  JWCapitalAccountController();
  explicit JWCapitalAccountController(FromStoryboard tag);
  ~JWCapitalAccountController() override;

  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void onTodaySharedButton();
  void handleUseRealtimeButton();
  // Five-zero money as every figure of the screen is written.
  static std::string formatStringWithNumber(int64_t amount);

  JWRingView* ringView() const { return ringView_.get(); }
  uikit::ScrollView* scrollView() const { return scrollView_.get(); }
  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  uikit::Button* todaySharedButton() const { return todaySharedButton_.get(); }
  uikit::Button* useRealtimeButton() const { return useRealtimeButton_.get(); }
  uikit::Label* valueLabel(const std::string& outlet) const;
  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::Label* todayProfitLocLabel() const { return todayProfitLocLabel_.get(); }
  uikit::Label* freeTimeLocalizedLabel() const { return freeTimeLocalizedLabel_.get(); }

 private:
  struct Row {
    std::string outlet;
    std::shared_ptr<uikit::Label> caption;
    std::shared_ptr<uikit::Label> value;
  };
  void build();
  uikit::Label& value(const char* outlet) const;
  void observeSubAccount();
  void subAccountChanged();
  void refreshCapital();
  void refreshToday();
  void refreshQuoteRights();

  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<uikit::View> capitalView_;
  std::shared_ptr<JWRingView> ringView_;
  std::unique_ptr<JQDateFormatter> dateFormatter_;
  std::shared_ptr<uikit::Button> tradeButton_;
  std::shared_ptr<uikit::Button> todaySharedButton_;
  std::shared_ptr<uikit::Button> useRealtimeButton_;
  std::shared_ptr<uikit::Label> dateLabel_, todayProfitLocLabel_, freeTimeLocalizedLabel_;
  std::vector<std::shared_ptr<uikit::Label>> titles_;
  std::vector<Row> rows_;
  JWAccountWatch<JWCapitalAccountController> accountTokens_;
  std::vector<platform::ObserverToken> userTokens_;
};
