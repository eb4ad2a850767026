#pragma once

// What the stores of the data folder leave for the user (DataFolderStores):
// settings or remembered accounts reset or partly kept, the application
// database started again, a write that failed. Each notice is shown once,
// in the status bar, after the launch has put up its first screen and while
// notices may appear: under the first-run guide, or with the status bar
// hidden, they wait. Main thread only.

#include <optional>

#include "engine/core/DataFolderStores.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWStatusMessage.h"

// The application delegate owns one for its run.
class JWStoreNotices {
 public:
  // The launch has put up its first screen: what waits is shown, and what
  // comes later is shown as it comes.
  void launchFinished();
  // Shows what waits, when notices may appear.
  void showWaiting();
  // The line for a notice (localised).
  static JWStatusMessage messageFor(const StoreNotice& notice);

 private:
  bool launched_ = false;
  platform::ObserverToken notices_;
  platform::ObserverToken statusBar_;
};
