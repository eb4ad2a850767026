#pragma once

// Key-value observation: observers register for key paths of an object, and
// the object's setters report changes to them.
//
// A key path is dotted ("spriteData.buyArray", "subscribedChartDataDic.1").
// A change reported for key K reaches the observers of K and of every path
// below K ("K.x", "K.x.y"), so replacing a holder notifies the observers of the
// paths through it; K may itself be dotted to report one entry of a holder.
//
// Registrations are kept per (observer, key path) with a count: adding the same
// pair twice needs two removals, and removing one path leaves the observer's
// other paths alone. Subclasses learn when a pair is first registered and when
// its count drops to zero, and when the first observer of a path comes and the
// last one goes (hooks below).
//
// Threads: changes are meant to be made on the main queue, and callbacks run
// on the thread that reports the change. The registry is locked, so adding and
// removing from another thread is safe, and no lock is held while a change is
// delivered: a callback may add or remove observers (itself included); one that
// is removed during a delivery is not called after its removal returns.

#include "platform/Object.h"
#include "platform/ObserverToken.h"
#include "platform/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class Observable;

enum class ObservingOptions : unsigned {
  None = 0,
  // The change record carries the new value when the setter reported one.
  New = 1,
  // The callback runs once at registration, after the hooks below and before
  // addObserver returns, so it sees whatever the hooks set up.
  Initial = 2,
};

constexpr ObservingOptions operator|(ObservingOptions a, ObservingOptions b) {
  return static_cast<ObservingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(ObservingOptions set, ObservingOptions option) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

struct ObservedChange {
  // The key path the observer registered (not the key that changed).
  const std::string& keyPath;
  bool isInitial;
  Observable& object;
  // With ObservingOptions::New, the new value when the setter reported one for
  // exactly this path. Observers may always re-read the property instead.
  const Value* newValue;
};

class Observable : public Object {
 public:
  using Callback = std::function<void(const ObservedChange&)>;

  Observable();
  // A copy starts without observers, as a fresh object would.
  Observable(const Observable& other);
  Observable& operator=(const Observable& other);
  ~Observable() override;

  // `observer` is an opaque identity chosen by the observer (usually `this`).
  void addObserver(const void* observer, std::string keyPath, ObservingOptions options, Callback callback);
  // Removes the most recent registration of the pair; returns false (and logs)
  // when the pair is not registered.
  bool removeObserver(const void* observer, std::string_view keyPath);
  // Registration owned by the token: dropping it removes the observation. The
  // token must be dropped before this object goes, or on the same thread.
  [[nodiscard]] ObserverToken observe(std::string keyPath, ObservingOptions options, Callback callback);

  // Registrations of one pair, and of every observer of one path.
  std::size_t observationCount(const void* observer, std::string_view keyPath) const;
  std::size_t observationCount(std::string_view keyPath) const;

 protected:
  // Pair an in-place change: will before, did after. Only the did call
  // notifies; no old values are kept because no observer asks for them.
  void willChangeValueForKey(std::string_view key);
  void didChangeValueForKey(std::string_view key);
  void didChangeValueForKey(std::string_view key, const Value& newValue);

  // Assigns and notifies `key`, unless the stored value already equals the new
  // one. The new value goes into the change record when it converts to a Value.
  template <class T, class U>
  bool setValue(T& member, U&& newValue, std::string_view key) {
    if (member == newValue) return false;
    willChangeValueForKey(key);
    member = std::forward<U>(newValue);
    if constexpr (std::is_constructible_v<Value, const T&>) {
      deliverChange(key, [](const void* source) { return Value(*static_cast<const T*>(source)); }, &member);
    } else {
      deliverChange(key, nullptr, nullptr);
    }
    return true;
  }

  // Hooks, called on the registering thread. They run outside the registry
  // lock, so a hook may add, remove or change values (and deliveries go on);
  // registrations from other threads wait, so the hooks arrive in the order of
  // the registry changes. On an add the path hook comes before the pair hook;
  // on a removal the pair hook comes first.
  //
  // First registration of this (observer, path) pair.
  virtual void observerAddedForKeyPath(const void* observer, const std::string& keyPath);
  // The pair's count dropped to zero.
  virtual void observerRemovedForKeyPath(const void* observer, const std::string& keyPath);
  // The path had no observer and now has one.
  virtual void firstObserverAddedForKeyPath(const std::string& keyPath);
  // The last observer of the path went.
  virtual void lastObserverRemovedForKeyPath(const std::string& keyPath);

 private:
  using ValueMaker = Value (*)(const void* source);
  void deliverChange(std::string_view key, ValueMaker makeValue, const void* source);

  struct Registry;
  std::shared_ptr<Registry> registry_;
};

}  // namespace platform
