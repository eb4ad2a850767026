#pragma once

// Named notifications with a payload, delivered synchronously on the posting
// thread to every observer of the name whose sender filter matches.
//
// Thread-safe: post, add and remove from any thread. No lock is held while an
// observer runs, so an observer may post, add or remove (itself or another).
// Once a removal returns, the removed observer is not called again; only a call
// that had already begun on another thread may still be running.

#include "platform/ObserverToken.h"
#include "platform/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

struct Notification {
  std::string name;
  // The sender: an identity to filter and compare against. The poster keeps it
  // alive for the duration of the synchronous delivery.
  const void* object = nullptr;
  Dictionary userInfo;
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide center; lives for the process.
  static NotificationCenter& defaultCenter();

  // Observes `name` posted by `sender`, or by any sender when it is nullptr.
  // Observers of one name are called in the order they were added. The
  // registration lasts until the token is reset or dropped; a token that
  // outlives the center is harmless.
  [[nodiscard]] ObserverToken addObserver(std::string name, const void* sender, Callback callback);

  void post(std::string name, const void* object = nullptr, Dictionary userInfo = {});
  void post(const Notification& notification);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
