#pragma once

// Key-value observation: observers register for key paths of an object, and
// the object's setters report changes to them.
//
// A key path is dotted ("spriteData.buyArray", "subscribedChartDataDic.1").
// A change reported for key K reaches the observers of K and of every path
// below K ("K.x", "K.x.y"), so replacing a holder notifies the observers of the
// paths through it; K may itself be dotted to report one entry of a holder.
//
// Paths across objects: an object names the keys that hold other observable
// objects (keyHoldsObservable). A path whose first key is one of them
// ("user.hkAccount.cash" on the application data) is followed link by link:
// the observation registers as an ordinary observer of each object on the way
// ("user" on the first, "hkAccount" on the user, "cash" on the account), so
// each object's hooks run. When a link is replaced the observation moves to
// the new objects and the observer hears one change; a missing link waits and
// reads as no value; nothing stays registered on an object that was left,
// which may be destroyed. Keys that hold no declared object keep the paths
// through them inside one object, as above.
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
// Lock order: an object's registry, then an observation across objects, then
// the registries of the objects it passes through.

#include "platform/Object.h"
#include "platform/ObserverToken.h"
#include "platform/Value.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Observable;

enum class ObservingOptions : unsigned {
  None = 0,
  // The change record carries the new value when the setter reported one.
  New = 1,
  // The callback runs once at registration, after the hooks below and before
  // addObserver returns, so it sees whatever the hooks set up. With New it
  // carries the current value when the object tells it (valueForKey).
  Initial = 2,
  // The change record carries the value before the change, when the setter
  // or the object (valueForKey) tells it.
  Old = 4,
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
  // The object the observer registered on (the first of a path across objects).
  Observable& object;
  // With ObservingOptions::New, the new value when the setter reported one for
  // exactly this path. Observers may always re-read the property instead.
  const Value* newValue;
  // With ObservingOptions::Old, the value before the change, when known.
  const Value* oldValue = nullptr;
};

// Values of the member types models keep, for setters and valueForKey: an
// empty optional reads as null, a list of objects as a List.
template <class T>
concept DirectValue = std::is_constructible_v<Value, const T&>;

template <DirectValue T>
Value toValue(const T& v) {
  return Value(v);
}
template <DirectValue T>
Value toValue(const std::optional<T>& v) {
  return v ? Value(*v) : Value();
}
// T must derive from Object; its definition must be visible where this is used.
template <class T>
Value toValue(const std::vector<std::shared_ptr<T>>& objects) {
  List list;
  list.reserve(objects.size());
  for (const auto& object : objects) list.emplace_back(object);
  return Value(std::move(list));
}
template <class T>
Value toValue(const std::optional<std::vector<std::shared_ptr<T>>>& objects) {
  return objects ? toValue(*objects) : Value();
}

// A key path through several keys, joined by dots: keyPath("user",
// "watchStocks") is "user.watchStocks". Models name their observed keys as
// constants (JQStock::kPriceKey); observers build paths across objects from
// them, so a misspelt key does not compile.
template <class... More>
std::string keyPath(std::string_view first, More... more) {
  std::string path(first);
  ((path += '.', path += std::string_view(more)), ...);
  return path;
}

namespace detail {
template <class T>
struct SetterValue : std::bool_constant<DirectValue<T>> {};
template <class T>
struct SetterValue<std::optional<T>> : std::bool_constant<DirectValue<T>> {};
}  // namespace detail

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

  // Registrations of one pair, and of every observer of one path (a path
  // across objects counts here, on the object it was registered on).
  std::size_t observationCount(const void* observer, std::string_view keyPath) const;
  std::size_t observationCount(std::string_view keyPath) const;

  // Declared by subclasses whose keys hold other observable objects ("user"
  // of the application data): key paths continue into those objects. Only
  // single keys are declared.
  virtual bool keyHoldsObservable(std::string_view key) const;
  // What such a key holds now, or nullptr. Called from any thread, because
  // registration may come from anywhere: read a member that is safe to read
  // there (locked, or fixed once the object is handed out).
  virtual std::shared_ptr<Observable> observableForKey(std::string_view key) const;
  // The current value of a key (or of a path inside this object), for the
  // records no setter hands a value to: the initial record, the old value of
  // an explicit change, the values across a replaced link. nullopt: this
  // object does not tell. Called on the thread that registers or changes, as
  // a callback that re-reads the property would be.
  virtual std::optional<Value> valueForKey(std::string_view key) const;

 protected:
  // Pair an in-place change: will before, did after. The will call reads the
  // old values that observers asked for, the did call the new ones unless
  // given (both through valueForKey), and notifies.
  void willChangeValueForKey(std::string_view key);
  void didChangeValueForKey(std::string_view key);
  void didChangeValueForKey(std::string_view key, const Value& newValue);

  // Assigns and notifies `key`, unless the stored value already equals the new
  // one. The old and new values go into the change record: made from the
  // member when it is a plain value (or an optional one), else read through
  // valueForKey.
  template <class T, class U>
  bool setValue(T& member, U&& newValue, std::string_view key) {
    if (member == newValue) return false;
    if constexpr (detail::SetterValue<T>::value) {
      constexpr ValueMaker make = [](const void* source) { return toValue(*static_cast<const T*>(source)); };
      beginChange(key, make, &member);
      member = std::forward<U>(newValue);
      deliverChange(key, make, &member);
    } else {
      beginChange(key, nullptr, nullptr);
      member = std::forward<U>(newValue);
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
  struct Registration;
  struct Registry;
  class Chain;

  // Reads the old values asked for, before the member changes.
  void beginChange(std::string_view key, ValueMaker makeOld, const void* source);
  void deliverChange(std::string_view key, ValueMaker makeValue, const void* source);
  void addRegistration(const std::shared_ptr<Registration>& registration);
  // Removes exactly this registration (no-op when it is gone).
  void removeRegistration(const std::shared_ptr<Registration>& registration);
  void unregisterLocked(const std::shared_ptr<Registration>& registration);
  void addChain(const void* observer, std::string keyPath, ObservingOptions options, Callback callback);
  // The first key of a path that continues into another object, or empty.
  std::string_view linkKeyOf(std::string_view keyPath) const;

  std::shared_ptr<Registry> registry_;
};

}  // namespace platform
