#pragma once

// A shared value swapped whole and read from any queue. (libstdc++'s atomic
// shared_ptr hides its lock from ThreadSanitizer.)

#include <memory>
#include <mutex>

template <class T>
class SharedSlot {
 public:
  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void store(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    value_.swap(value);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};
