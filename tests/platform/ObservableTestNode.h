#pragma once

// A model for observation tests: integer values and object holders by key.
// The holder keys it declares lead key paths into the objects they hold; the
// others keep paths inside it. Safe from any thread. Its hooks go to a log
// that several nodes may share.

#include "platform/Observable.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testnode {

struct HookLog {
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
  int count(const std::string& line) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  std::mutex mutex;
  std::vector<std::string> lines;
};

class Node : public platform::Observable {
 public:
  explicit Node(std::string name, std::set<std::string, std::less<>> links = {},
                std::shared_ptr<HookLog> log = nullptr)
      : name_(std::move(name)), links_(std::move(links)), log_(std::move(log)) {}

  void setInt(const std::string& key, std::int64_t v) {
    {
      std::lock_guard lock(mutex_);
      auto it = ints_.find(key);
      if (it != ints_.end() && it->second == v) return;
    }
    willChangeValueForKey(key);
    {
      std::lock_guard lock(mutex_);
      ints_[key] = v;
    }
    didChangeValueForKey(key, platform::Value(v));
  }

  void setObject(const std::string& key, std::shared_ptr<platform::Object> object) {
    if (get(key) == object) return;
    willChangeValueForKey(key);
    std::shared_ptr<platform::Object> old;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(objects_[key], object);
    }
    // The old object may go here, before the observers hear of the change.
    old.reset();
    didChangeValueForKey(key, platform::Value(std::move(object)));
  }

  std::shared_ptr<platform::Object> get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(key);
    return it == objects_.end() ? nullptr : it->second;
  }

  bool keyHoldsObservable(std::string_view key) const override { return links_.count(key) != 0; }

  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override {
    if (!keyHoldsObservable(key)) return nullptr;
    return std::dynamic_pointer_cast<platform::Observable>(get(std::string(key)));
  }

  std::optional<platform::Value> valueForKey(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    if (auto it = ints_.find(key); it != ints_.end()) return platform::Value(it->second);
    if (auto it = objects_.find(key); it != objects_.end()) return platform::Value(it->second);
    return std::nullopt;
  }

  const std::string& name() const { return name_; }
  // Runs inside the first-observer hook of a path, to test hooks that change values.
  std::function<void(Node&, const std::string& keyPath)> onFirstObserver;

  // Expose the in-place change calls to tests.
  using Observable::didChangeValueForKey;
  using Observable::willChangeValueForKey;

 protected:
  void observerAddedForKeyPath(const void*, const std::string& keyPath) override { log("+pair " + keyPath); }
  void observerRemovedForKeyPath(const void*, const std::string& keyPath) override { log("-pair " + keyPath); }
  void firstObserverAddedForKeyPath(const std::string& keyPath) override {
    log("+path " + keyPath);
    if (onFirstObserver) onFirstObserver(*this, keyPath);
  }
  void lastObserverRemovedForKeyPath(const std::string& keyPath) override { log("-path " + keyPath); }

 private:
  void log(const std::string& line) {
    if (log_) log_->add(name_ + " " + line);
  }

  const std::string name_;
  const std::set<std::string, std::less<>> links_;
  const std::shared_ptr<HookLog> log_;
  mutable std::mutex mutex_;
  std::map<std::string, std::int64_t, std::less<>> ints_;
  std::map<std::string, std::shared_ptr<platform::Object>, std::less<>> objects_;
};

}  // namespace testnode
