#pragma once

// The rise and fall colours: red up and green down by default, the reverse
// when the user asked for green rises. One shared instance; the logged-in
// user's own setting is applied to it by the follower the program makes with
// its engine (ui/quote/JWThemeFollower.h). Main thread only.

#include "ui/uikit/Color.h"

// Posted (no object, no user info) after the convention changed.
inline constexpr const char* kJWNotificationThemeChanged = "kJWNotificationThemeChanged";

class JWPhoneTheme {
 public:
  // The per-user setting: green for rises.
  static constexpr unsigned short kGreenIncreaseUserKey = 2002;

  // Made on first call; red for rises until a follower says otherwise.
  static JWPhoneTheme* currentTheme();
  // The colour of a change: a rise, a fall, or silver within ±0.00001.
  static uikit::Color colorForValue(float value);

  JWPhoneTheme() = default;
  JWPhoneTheme(const JWPhoneTheme&) = delete;
  JWPhoneTheme& operator=(const JWPhoneTheme&) = delete;

  bool redIncrease() const { return redIncrease_; }
  // Sets the convention without telling the screens.
  void setRedIncrease(bool redIncrease) { redIncrease_ = redIncrease; }
  // Sets the convention and tells the screens (kJWNotificationThemeChanged):
  // always, or only when it changed.
  enum class Announce { Always, IfChanged };
  void announceRedIncrease(bool redIncrease, Announce when);

  uikit::Color increaseColor() const;
  uikit::Color decreaseColor() const;
  uikit::Color chartIncreaseColor() const;
  uikit::Color chartDecreaseColor() const;

 private:
  bool redIncrease_ = true;
};
