#pragma once

// What the stores of the data folder leave for the user (DataFolderStores):
// settings or remembered accounts reset or partly kept, the application
// database started again, a write that failed. Each notice is shown once,
// in the status bar, after the launch has put up its first screen and while
// notices may appear: under the first-run guide, or with the status bar
// hidden, they wait. Main thread only.

#include <optional>

#include "engine/core/DataFolderStores.h"
#include "ui/kit/JWStatusMessage.h"

class JWStoreNotices {
 public:
  // The launch has put up its first screen: what waits is shown, and what
  // comes later is shown as it comes.
  static void launchFinished();
  // Shows what waits, when notices may appear.
  static void showWaiting();
  // The line for a notice (localised).
  static JWStatusMessage messageFor(const StoreNotice& notice);
};
