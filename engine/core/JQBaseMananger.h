#pragma once

// Base of the engine managers: the ways a manager hands its results to the
// main queue. Callable from any queue; what they queue runs in order on the
// main thread.

#include "platform/NotificationCenter.h"
#include "platform/Value.h"

#include <functional>
#include <string>

class JQBaseMananger {
 public:
  JQBaseMananger() = default;
  JQBaseMananger(const JQBaseMananger&) = delete;
  JQBaseMananger& operator=(const JQBaseMananger&) = delete;
  virtual ~JQBaseMananger() = default;

  // Posts on the default notification center from the main queue.
  static void postNotificationNameInOperationMainQueue(std::string name, const void* object,
                                                       platform::Dictionary userInfo = {});
  static void postNotificationNameInGCDMainQueue(std::string name, const void* object,
                                                 platform::Dictionary userInfo = {});
  // Runs `block` later on the main queue.
  static void performBlockInMainThread(std::function<void()> block);
};
