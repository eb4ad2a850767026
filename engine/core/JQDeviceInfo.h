/*
 * Guards a set of device values with one mutex: getters return copies made under the lock, and
 * setters replace a value under it. Each call is consistent by itself, but two getters in a row
 * may see values from before and after another thread's update.
 */
#pragma once

// Facts about the device. Every member is safe to read and write from any
// thread.

#include <mutex>
#include <string>
#include <vector>

class JQDeviceInfo {
 public:
  std::string model() const { return get(model_); }
  void setModel(std::string v) { set(model_, std::move(v)); }
  std::string mac() const { return get(mac_); }
  void setMac(std::string v) { set(mac_, std::move(v)); }
  std::string version() const { return get(version_); }
  void setVersion(std::string v) { set(version_, std::move(v)); }
  int memory() const { return get(memory_); }
  void setMemory(int v) { set(memory_, v); }
  std::vector<double> screenSideLengths() const { return get(screenSideLengths_); }
  void setScreenSideLengths(std::vector<double> v) { set(screenSideLengths_, std::move(v)); }

 private:
  // Returns by value because a reference would be read after the lock is released.
  template <class T>
  T get(const T& member) const {
    std::lock_guard lock(mutex_);
    return member;
  }
  template <class T>
  void set(T& member, T value) {
    std::lock_guard lock(mutex_);
    member = std::move(value);
  }

  // Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::string model_;
  std::string mac_;
  std::string version_;
  int memory_ = 0;
  std::vector<double> screenSideLengths_;
};
