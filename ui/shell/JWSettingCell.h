#pragma once

// A settings row with a two-state sliding switch. The row's sign decides
// what the switch shows and what a change writes: the per-user rise-and-fall
// colours (also uploaded to the trade server), keeping the screen lit, order
// confirmation, PC synchronisation, or a reset of the coach-mark tips. Set
// the sign before the switch's titles: the titles' setter loads the state.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWKnobToggle.h"
#include "ui/shell/JWMoreViews.h"

inline constexpr const char* kSignColorIncrease = "SettingColorIncrease";
inline constexpr const char* kSignAutoSleep = "Sign_Setting_Auto_Sleep";
inline constexpr const char* kSignFirmOrder = "SettingFirmOrder";
inline constexpr const char* kSignSynchronizePc = "SettingSynchronizePc";
inline constexpr const char* kSignResetTips = "Sign_Reset_Tips";
inline constexpr const char* kJWSynchronizePC = "kJWSynchronizePC";

class JWSettingCell : public JWMoreTableViewCell {
 public:
  JWSettingCell();
  ~JWSettingCell() override;

  const std::string& sign() const { return sign_; }
  void setSign(std::string sign) { sign_ = std::move(sign); }
  const std::vector<std::string>& segComponents() const { return segComponents_; }
  void setSegComponents(const std::vector<std::string>& titles);
  const std::shared_ptr<JWMovingSeg>& seg() const { return seg_; }

  uikit::Label* functionLabel() const { return titleLabel(); }
  uikit::Label* tailLabel() const { return tail_.get(); }

  // The switch's action.
  void selectedSeg(uikit::View* sender);

  void setHighlighted(bool highlighted, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override;

 private:
  void loadState();
  void onGreenIncreaseChange();

  std::string sign_;
  std::vector<std::string> segComponents_;
  std::shared_ptr<JWMovingSeg> seg_;
  std::shared_ptr<uikit::Label> tail_;
  // What the switch was last set to show: an action that brings no change
  // (the knob arriving where it was put) writes nothing.
  bool shownState_ = false;
  platform::ObserverToken greenToken_;
};
