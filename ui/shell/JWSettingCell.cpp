/*
 * Shows a setting as a sliding switch and writes a change back to where it came from.
 * setSegComponents builds the switch and calls loadState, which picks the source by sign_; a tap
 * runs selectedSeg, which stores the new state by the same sign_. Both share shownState_, updated
 * before the switch is moved or a value written, so that an action bringing no change stops early,
 * except on the reset row. The colour row also follows changes of its setting made elsewhere.
 */
#include "ui/shell/JWSettingCell.h"

#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Control.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/IdleTimer.h"

using namespace uikit;

JWSettingCell::JWSettingCell() {
  setBackgroundColor(Color::clear());
  tail_ = std::make_shared<Label>(Rect{180, 0, 125, kHeight});
  tail_->setBackgroundColor(Color::clear());
  tail_->setTextColor(shellmetrics::kGrey);
  tail_->setTextAlignment(TextAlignment::Right);
  tail_->setFont(Font::systemFont(14));
  contentView()->addSubview(tail_);
}

JWSettingCell::~JWSettingCell() = default;

// Equal titles keep the existing switch and just reload its state. The cell must already be owned
// by a shared_ptr, because shared_from_this() is called here, so this cannot run from the
// constructor.
void JWSettingCell::setSegComponents(const std::vector<std::string>& titles) {
  if (titles != segComponents_ || !seg_) {
    segComponents_ = titles;
    if (seg_) seg_->removeFromSuperview();
    seg_ = std::make_shared<JWMovingSeg>(Rect{240, 5, 70, 34});
    seg_->setMovingImage(Image::named("moving_seg_mov_blue.png").stretchableImage(10, 10));
    seg_->setFont(Font::boldSystemFont(12));
    if (titles.size() == 2) {
      seg_->setOnTitle(titles[0]);
      seg_->setOffTitle(titles[1]);
    }
    shownState_ = false;
    seg_->setOn(false);
    seg_->addTarget(std::static_pointer_cast<JWSettingCell>(shared_from_this()), &JWSettingCell::selectedSeg,
                    contentView());
    // The knob starts its slide at the tap: the state it shows is stored
    // then, not 0.3 s later, so a quit in between loses nothing. The action
    // at the end of the slide then finds nothing changed.
    std::weak_ptr<JWSettingCell> weak = std::static_pointer_cast<JWSettingCell>(shared_from_this());
    seg_->button()->addTarget(
        [weak](Control&) {
          if (auto self = weak.lock()) self->selectedSeg(nullptr);
        },
        ControlEventTouchUpInside);
  }
  loadState();
}

void JWSettingCell::loadState() {
  if (!seg_ || sign_ == kSignResetTips) return;
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  bool on = true;
  if (sign_ == kSignColorIncrease) {
    // The key holds the opposite of the switch: a stored false shows as on, with the first title.
    // selectedSeg mirrors this by storing !on and uploading 0 for on, 1 for off.
    on = !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                         JQUserSettingKeyGreenIncrease);
    // The same setting arriving from the server; the cell's own post is skipped.
    greenToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyGreenIncreaseChange, nullptr, [this](const platform::Notification& n) {
          if (n.object != this) onGreenIncreaseChange();
        });
  } else if (sign_ == kSignAutoSleep) {
    on = defaults.boolForKey(kJWAutoSleep);
  } else if (sign_ == kSignFirmOrder) {
    on = defaults.boolForKey(kJWFirmOrder);
  } else if (sign_ == kSignSynchronizePc) {
    on = defaults.boolForKey(kJWSynchronizePC);
  }
  // Recorded before setOn, so that an action it might run finds no change and writes nothing back.
  shownState_ = on;
  seg_->setOn(on);
}

void JWSettingCell::onGreenIncreaseChange() {
  if (!seg_) return;
  shownState_ = !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                                JQUserSettingKeyGreenIncrease);
  seg_->setOn(shownState_);
}

void JWSettingCell::selectedSeg(View*) {
  if (!seg_) return;
  const bool on = seg_->on();
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // This row keeps no stored state: on runs the reset, and loadState leaves a new switch off.
  if (sign_ == kSignResetTips) {
    if (on) {
      JWTipsView::resetKeyToShowTipsAgain();
      return;
    }
    defaults.synchronize();
    return;
  }
  if (on == shownState_) return;
  shownState_ = on;
  if (sign_ == kSignColorIncrease) {
    JQUserDefaults::setBoolForUserKey(!on, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                      JQUserSettingKeyGreenIncrease);
    std::map<uint16_t, platform::Value> upload;
    upload.emplace(uint16_t(JQUserSettingKeyGreenIncrease), platform::Value(int64_t(on ? 0 : 1)));
    currentShellEngine().sessionSettingsUpload(std::move(upload));
    // Posted after the value is stored, because an observer such as onGreenIncreaseChange reads
    // the setting again instead of taking it from the notification.
    platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange, this);
  } else if (sign_ == kSignAutoSleep) {
    defaults.setBool(on, kJWAutoSleep);
    IdleTimer::setDisabled(on);
  } else if (sign_ == kSignFirmOrder) {
    defaults.setBool(on, kJWFirmOrder);
  } else if (sign_ == kSignSynchronizePc) {
    defaults.setBool(on, kJWSynchronizePC);
  }
  defaults.synchronize();
}

void JWSettingCell::setHighlighted(bool, bool animated) { JWMoreTableViewCell::setHighlighted(false, animated); }

// A row with a sign acts through its switch and never shows selection; a row without one does.
void JWSettingCell::setSelected(bool selected, bool animated) {
  JWMoreTableViewCell::setSelected(sign_.empty() ? selected : false, animated);
}
