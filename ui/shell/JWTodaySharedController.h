#pragma once

// The today card: one trading account's day as a shareable picture, showing
// today's profit, profit ratio or number of trades with a caption, a title
// of honour and a badge chosen by bands of the value. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/kit/JWSubAccountViewController.h"
#include "ui/shell/JWSharedController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Color.h"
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

class JWTodaySharedController : public JWSubAccountViewController, public JWSharedControllerDelegate {
 public:
  enum Figure : uint32_t { kNone = 0, kProfit = 1, kRatio = 2, kTrades = 3 };

  JWTodaySharedController();

  uint32_t selectedIndex() const { return selectedIndex_; }
  // The profit, ratio or trades button.
  void onSharedContentButton(uint32_t figure);
  // Recomputes the figures from the account (its profit or trades changed).
  void subAccountChanged();
  const JWSharedComponent& component(uint32_t figure) const;
  uikit::Label* captionLabel() const { return caption_.get(); }
  uikit::Label* valueLabel() const { return value_.get(); }
  uikit::Label* designationLabel() const { return designation_.get(); }
  const std::vector<std::shared_ptr<uikit::Button>>& buttons() const { return buttons_; }

  JWSharedController* sharedController() const { return sharedController_.get(); }
  // The share panel: the picture is made before a share; a share or a cancel closes the card.
  void sharedControllerDidTouchedSharedButton(JWSharedController& panel) override;
  void sharedControllerDidTouchedCancelButton(JWSharedController& panel) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void show(const JWSharedComponent& component);

  uint32_t selectedIndex_ = kNone;
  JWSharedComponent profit_, ratio_, trades_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::shared_ptr<uikit::Label> caption_, value_, designation_;
  std::shared_ptr<uikit::View> displayView_;
  std::shared_ptr<JWSharedController> sharedController_;
};
