#pragma once

// The rise and fall colours: red up and green down by default, the reverse
// when the logged-in user's setting 2002 (green for rises) is on. The setting
// is read again whenever another user logs in or the user logs out, so one
// user's colours never stay on the next one's screens. Main thread only.

#include <memory>

#include "platform/ObserverToken.h"
#include "ui/uikit/Color.h"

class JQAppData;

// Posted (no object, no user info) after the convention changed.
inline constexpr const char* kJWNotificationThemeChanged = "kJWNotificationThemeChanged";

class JWPhoneTheme {
 public:
  // The per-user setting: green for rises.
  static constexpr unsigned short kGreenIncreaseUserKey = 2002;

  // Made on first call; follows the user of the engine current at each call.
  static JWPhoneTheme* currentTheme();
  // The colour of a change: a rise, a fall, or silver within ±0.00001.
  static uikit::Color colorForValue(float value);

  JWPhoneTheme();
  ~JWPhoneTheme();
  JWPhoneTheme(const JWPhoneTheme&) = delete;
  JWPhoneTheme& operator=(const JWPhoneTheme&) = delete;

  bool redIncrease() const { return redIncrease_; }
  void setRedIncrease(bool redIncrease);
  uikit::Color increaseColor() const { return increaseColor_; }
  uikit::Color decreaseColor() const { return decreaseColor_; }
  uikit::Color chartIncreaseColor() const { return chartIncreaseColor_; }
  uikit::Color chartDecreaseColor() const { return chartDecreaseColor_; }

  // The setting changed: read it again and tell the screens.
  void onGreenIncreaseChange();
  // Another user (or none) is logged in: reads that user's setting, and tells
  // the screens when the convention changed.
  void onLoggedInUserChange();

 private:
  // Observes the current engine's user in place of the one followed so far;
  // true when that is another one (or on the first call).
  bool followCurrentEngine();

  bool redIncrease_ = true;
  uikit::Color increaseColor_;
  uikit::Color decreaseColor_;
  uikit::Color chartIncreaseColor_;
  uikit::Color chartDecreaseColor_;
  platform::ObserverToken observer_;
  platform::ObserverToken userObserver_;
  std::weak_ptr<JQAppData> followed_;
  bool followedOnce_ = false;
};
