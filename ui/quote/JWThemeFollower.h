#pragma once

// Keeps the shared rise and fall colours on the logged-in user's own setting
// (green for rises): read at once, again whenever another user (or none) is
// logged in, and whenever the setting changes. The settings download
// announces only a changed setting, so a user who never touched it gets no
// notice at login; the user's own value is read then. The program makes one
// with its engine; when it goes, the colours go back to the default.
// Main thread only.

#include <memory>

#include "platform/ObserverToken.h"

class JQAppData;
class JWPhoneTheme;

class JWThemeFollower {
 public:
  JWThemeFollower(const std::shared_ptr<JQAppData>& data, JWPhoneTheme& theme);
  ~JWThemeFollower();
  JWThemeFollower(const JWThemeFollower&) = delete;
  JWThemeFollower& operator=(const JWThemeFollower&) = delete;

 private:
  // The setting changed: read it again and tell the screens.
  void onGreenIncreaseChange();
  // Another user (or none) is logged in: reads that user's setting, and tells
  // the screens when the convention changed.
  void onLoggedInUserChange();
  // Red for rises unless the logged-in user asked for green.
  bool usersRedIncrease() const;

  std::weak_ptr<JQAppData> data_;
  JWPhoneTheme& theme_;
  platform::ObserverToken settingObserver_;
  platform::ObserverToken userObserver_;
};
