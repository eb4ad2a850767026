#pragma once

// The side menu's account summary: 320 × 135 points under the user header,
// the state, cash and stock value of the user's Hong Kong and US accounts,
// kept live through key paths on the application data, so a new user (a
// logout, another login) is followed without the menu's help. Its hide
// button slides it to its hide frame, leaves, and tells the menu through
// the closing callback so the next header tap opens it again.
// Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"

class JWMiniAccountController : public JWBaseViewController {
 public:
  static constexpr const char* kIdentifier = "JWMiniAccountController";
  static constexpr double kHeight = 135;
  static constexpr double kHideDuration = 0.3;

  JWMiniAccountController() = default;
  ~JWMiniAccountController() override;

  uikit::Rect hideFrame() const { return hideFrame_; }
  void setHideFrame(const uikit::Rect& frame) { hideFrame_ = frame; }
  // Called once the panel has hidden itself and left its parent.
  void setClosingHandler(std::function<void()> handler) { closing_ = std::move(handler); }
  void handleHideButton();

  void loadView() override;
  void viewDidLoad() override;

  // Five-zero money as the panel writes it.
  static std::string numberTransformer(int64_t amount);

  uikit::Label* hkAccountStateLabel() const { return hk_.state.get(); }
  uikit::Label* hkCashLabel() const { return hk_.cash.get(); }
  uikit::Label* hkPositionValueLabel() const { return hk_.positionValue.get(); }
  uikit::Label* usAccountStateLabel() const { return us_.state.get(); }
  uikit::Label* usCashLabel() const { return us_.cash.get(); }
  uikit::Label* usPositionValueLabel() const { return us_.positionValue.get(); }
  uikit::Button* hideButton() const { return hideButton_.get(); }

 private:
  struct MarketLabels {
    std::shared_ptr<uikit::Label> account, state, balance, cash, currency, positionValue;
  };
  void buildMarket(MarketLabels& labels, const char* title, double top);
  void observeMarket(bool us);
  void accountChanged(bool us, const std::string& keyPath);

  uikit::Rect hideFrame_;
  std::function<void()> closing_;
  MarketLabels hk_;
  MarketLabels us_;
  std::shared_ptr<uikit::Button> hideButton_;
  std::vector<platform::ObserverToken> tokens_;
};
