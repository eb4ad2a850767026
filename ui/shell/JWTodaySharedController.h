#pragma once

// The today card: one trading account's day as a shareable picture, showing
// today's profit, profit ratio or number of trades with a caption, a title
// of honour and a badge chosen by bands of the value. It follows the
// account's profit and trades while shown, so the picture shared is never
// stale; the picture is a view of its own, off the screen, captured at
// 640 × 880. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/shell/JWSharedController.h"
#include "ui/trade/JWTodaySharedShowing.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Color.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

// What one of the three figures shows.
struct JWSharedComponent {
  std::string title;
  std::string valueString;
  uikit::Color color;
  std::string imageName;  // the badge
  std::string designation;
  std::string bigImageName;

  // Profit in units of 0.00001 of the currency.
  static JWSharedComponent profit(int64_t profit, const std::string& currency);
  // The profit over the value at the open (cash and market value).
  static JWSharedComponent ratio(int64_t profit, int64_t openCash, int64_t openMarketVal);
  static JWSharedComponent trades(uint32_t count);
};

class JWTodaySharedController : public JWSubAccountViewController,
                                public JWSharedControllerDelegate,
                                public JWTodaySharedShowing {
 public:
  enum Figure : uint32_t { kNone = 0, kProfit = 1, kRatio = 2, kTrades = 3 };
  // The picture shared: the picture view at 2 pixels a point.
  static constexpr double kPictureWidth = 320;
  static constexpr double kPictureHeight = 440;

  JWTodaySharedController();
  ~JWTodaySharedController() override;

  // Follows the account's profit and trades while the card is loaded.
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;

  uint32_t selectedIndex() const { return selectedIndex_; }
  // The profit, ratio or trades button.
  void onSharedContentButton(uint32_t figure);
  // Recomputes the three figures from the account.
  void subAccountChanged();
  const JWSharedComponent& component(uint32_t figure) const;
  const std::vector<std::shared_ptr<uikit::Button>>& buttons() const { return buttons_; }

  // The visible card.
  uikit::View* displayView() const { return displayView_.get(); }
  uikit::ImageView* badgeImageView() const { return badge_.get(); }
  uikit::Label* captionLabel() const { return caption_.get(); }
  uikit::Label* valueLabel() const { return value_.get(); }
  uikit::Label* designationLabel() const { return designation_.get(); }
  uikit::Label* bottomLabel() const { return bottom_.get(); }
  // The picture captured for sharing: off the screen, the same figure larger.
  uikit::View* screenShotView() const { return screenShotView_.get(); }
  uikit::ImageView* pictureBadgeImageView() const { return pictureBadge_.get(); }
  uikit::Label* pictureCaptionLabel() const { return pictureCaption_.get(); }
  uikit::Label* pictureValueLabel() const { return pictureValue_.get(); }
  uikit::Label* pictureDesignationLabel() const { return pictureDesignation_.get(); }
  uikit::Label* pictureBottomLabel() const { return pictureBottom_.get(); }

  JWSharedController* sharedController() const { return sharedController_.get(); }
  // The share panel: the picture is made before a share; a share or a cancel closes the card.
  void sharedControllerDidTouchedSharedButton(JWSharedController& panel) override;
  void sharedControllerDidTouchedCancelButton(JWSharedController& panel) override;

  void loadView() override;
  void viewDidLoad() override;

 private:
  void observeAccount();
  void profitChanged();
  void tradesChanged();
  void show(const JWSharedComponent& component);

  uint32_t selectedIndex_ = kNone;
  JWSharedComponent profit_, ratio_, trades_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::shared_ptr<uikit::View> displayView_;
  std::shared_ptr<uikit::ImageView> background_, badge_;
  std::shared_ptr<uikit::Label> caption_, value_, designation_, bottom_;
  std::shared_ptr<uikit::View> screenShotView_;
  std::shared_ptr<uikit::ImageView> pictureBackground_, pictureBadge_;
  std::shared_ptr<uikit::Label> pictureCaption_, pictureValue_, pictureDesignation_, pictureBottom_;
  std::shared_ptr<JWSharedController> sharedController_;
  platform::ObserverToken profitObservation_, tradesObservation_;
};
