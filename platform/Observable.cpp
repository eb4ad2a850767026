#include "platform/Observable.h"

#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Registration {
  Registration(const void* o, std::string path, ObservingOptions opts, Observable::Callback cb)
      : observer(o), keyPath(std::move(path)), options(opts), callback(std::move(cb)) {}
  const void* observer;
  const std::string keyPath;
  const ObservingOptions options;
  const Observable::Callback callback;
  // Cleared under the registry lock on removal; delivery checks it right
  // before each call.
  std::atomic<bool> active{true};
};

// True when `path` is `key` itself or lies below it ("key.x").
bool pathIsAtOrBelow(std::string_view path, std::string_view key) {
  if (!path.starts_with(key)) return false;
  return path.size() == key.size() || path[key.size()] == '.';
}

}  // namespace

struct Observable::Registry {
  explicit Registry(Observable* o) : owner(o) {}

  // Held across each registry change and the hooks it triggers, so the hooks
  // see changes in order. Recursive: hooks may register in turn. Also guards
  // `owner`, which tokens use and the destructor clears.
  std::recursive_mutex hookMutex;
  Observable* owner;

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Registration>> registrations;

  std::size_t countPair(const void* observer, std::string_view keyPath) const {
    return static_cast<std::size_t>(std::count_if(registrations.begin(), registrations.end(), [&](const auto& r) {
      return r->observer == observer && r->keyPath == keyPath;
    }));
  }
  std::size_t countPath(std::string_view keyPath) const {
    return static_cast<std::size_t>(std::count_if(registrations.begin(), registrations.end(),
                                                  [&](const auto& r) { return r->keyPath == keyPath; }));
  }
};

Observable::Observable() : registry_(std::make_shared<Registry>(this)) {}

Observable::Observable(const Observable& other) : Object(other), registry_(std::make_shared<Registry>(this)) {}

Observable& Observable::operator=(const Observable& other) {
  Object::operator=(other);
  return *this;
}

Observable::~Observable() {
  std::lock_guard hooks(registry_->hookMutex);
  registry_->owner = nullptr;
  std::lock_guard lock(registry_->mutex);
  for (const auto& r : registry_->registrations) r->active.store(false, std::memory_order_release);
  registry_->registrations.clear();
}

void Observable::addObserver(const void* observer, std::string keyPath, ObservingOptions options,
                             Callback callback) {
  auto registration = std::make_shared<Registration>(observer, std::move(keyPath), options, std::move(callback));
  const std::string& path = registration->keyPath;
  {
    std::lock_guard hooks(registry_->hookMutex);
    bool firstOfPair = false;
    bool firstOfPath = false;
    {
      std::lock_guard lock(registry_->mutex);
      firstOfPath = registry_->countPath(path) == 0;
      firstOfPair = firstOfPath || registry_->countPair(observer, path) == 0;
      registry_->registrations.push_back(registration);
    }
    if (firstOfPath) firstObserverAddedForKeyPath(path);
    if (firstOfPair) observerAddedForKeyPath(observer, path);
  }
  if (hasOption(options, ObservingOptions::Initial) && registration->active.load(std::memory_order_acquire)) {
    registration->callback(ObservedChange{path, true, *this, nullptr});
  }
}

bool Observable::removeObserver(const void* observer, std::string_view keyPath) {
  std::shared_ptr<Registration> removed;
  {
    std::lock_guard hooks(registry_->hookMutex);
    std::size_t pairLeft = 0;
    std::size_t pathLeft = 0;
    {
      std::lock_guard lock(registry_->mutex);
      auto& list = registry_->registrations;
      auto it = std::find_if(list.rbegin(), list.rend(), [&](const auto& r) {
        return r->observer == observer && r->keyPath == keyPath;
      });
      if (it != list.rend()) {
        removed = *it;
        removed->active.store(false, std::memory_order_release);
        list.erase(std::next(it).base());
        pairLeft = registry_->countPair(observer, keyPath);
        pathLeft = registry_->countPath(keyPath);
      }
    }
    if (!removed) {
      LOG_WARN("removing an observer that is not registered for key path {}", keyPath);
      return false;
    }
    if (pairLeft == 0) observerRemovedForKeyPath(observer, removed->keyPath);
    if (pathLeft == 0) lastObserverRemovedForKeyPath(removed->keyPath);
  }
  // `removed` (and the callback it holds) goes only now, outside the locks.
  return true;
}

ObserverToken Observable::observe(std::string keyPath, ObservingOptions options, Callback callback) {
  // A fresh allocation gives the token an identity no other observer has.
  auto identity = std::make_shared<char>(0);
  addObserver(identity.get(), keyPath, options, std::move(callback));
  std::weak_ptr<Registry> weakRegistry = registry_;
  return ObserverToken([weakRegistry, identity, keyPath = std::move(keyPath)] {
    auto registry = weakRegistry.lock();
    if (!registry) return;
    std::lock_guard hooks(registry->hookMutex);
    if (registry->owner) registry->owner->removeObserver(identity.get(), keyPath);
  });
}

std::size_t Observable::observationCount(const void* observer, std::string_view keyPath) const {
  std::lock_guard lock(registry_->mutex);
  return registry_->countPair(observer, keyPath);
}

std::size_t Observable::observationCount(std::string_view keyPath) const {
  std::lock_guard lock(registry_->mutex);
  return registry_->countPath(keyPath);
}

void Observable::willChangeValueForKey(std::string_view) {}

void Observable::didChangeValueForKey(std::string_view key) { deliverChange(key, nullptr, nullptr); }

void Observable::didChangeValueForKey(std::string_view key, const Value& newValue) {
  deliverChange(key, [](const void* source) { return *static_cast<const Value*>(source); }, &newValue);
}

void Observable::deliverChange(std::string_view key, ValueMaker makeValue, const void* source) {
  std::vector<std::shared_ptr<Registration>> targets;
  {
    std::lock_guard lock(registry_->mutex);
    for (const auto& r : registry_->registrations) {
      if (pathIsAtOrBelow(r->keyPath, key)) targets.push_back(r);
    }
  }
  // Made before any call, so every observer sees the value that was set even
  // if a callback sets it again or destroys this object.
  std::optional<Value> newValue;
  if (makeValue) {
    const bool wanted = std::any_of(targets.begin(), targets.end(), [&](const auto& r) {
      return r->keyPath.size() == key.size() && hasOption(r->options, ObservingOptions::New);
    });
    if (wanted) newValue.emplace(makeValue(source));
  }
  // The destructor deactivates every registration, so once a callback has
  // destroyed this object nothing below touches it.
  for (const auto& target : targets) {
    if (!target->active.load(std::memory_order_acquire)) continue;
    const bool exact = target->keyPath.size() == key.size();
    const Value* value = exact && newValue && hasOption(target->options, ObservingOptions::New) ? &*newValue : nullptr;
    target->callback(ObservedChange{target->keyPath, false, *this, value});
  }
}

void Observable::observerAddedForKeyPath(const void*, const std::string&) {}

void Observable::observerRemovedForKeyPath(const void*, const std::string&) {}

void Observable::firstObserverAddedForKeyPath(const std::string&) {}

void Observable::lastObserverRemovedForKeyPath(const std::string&) {}

}  // namespace platform
