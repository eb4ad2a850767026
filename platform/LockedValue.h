#pragma once

// A value that several queues read and replace whole, such as the handlers
// and managers a session is wired to: every read copies it under the lock.

#include <mutex>
#include <utility>

namespace platform {

template <class T>
class LockedValue {
 public:
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace platform
