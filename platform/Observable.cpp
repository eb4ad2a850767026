#include "platform/Observable.h"

#include "platform/Log.h"
#include "platform/MainThreadCheck.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// How many registry changes (with their hooks) this thread is inside. A
// thread inside one may hold an object's registry lock, so it must not wait
// for an observation across objects, whose holder may be waiting for that
// registry (see Chain::lockFor).
thread_local int tRegistryDepth = 0;

struct RegistryScope {
  RegistryScope() { ++tRegistryDepth; }
  ~RegistryScope() { --tRegistryDepth; }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;
};

// True when `path` is `key` itself or lies below it ("key.x").
bool pathIsAtOrBelow(std::string_view path, std::string_view key) {
  if (!path.starts_with(key)) return false;
  return path.size() == key.size() || path[key.size()] == '.';
}

// Unmatched will calls must not pile up.
constexpr std::size_t kMaxPendingChanges = 32;

}  // namespace

struct Observable::Registration {
  using OldReader = std::function<std::optional<Value>()>;
  Registration(const void* o, std::string path, ObservingOptions opts, Callback cb, OldReader reader = {})
      : observer(o), keyPath(std::move(path)), options(opts), callback(std::move(cb)), oldReader(std::move(reader)) {}
  const void* observer;
  const std::string keyPath;
  const ObservingOptions options;
  const Callback callback;
  // Reads the old value this registration reports; empty: the object's own
  // value of the key.
  const OldReader oldReader;
  // Cleared under the registry lock on removal; delivery checks it right
  // before each call.
  std::atomic<bool> active{true};
};

struct Observable::Registry {
  explicit Registry(Observable* o) : owner(o) {}

  // Held across each registry change and the hooks it triggers, so the hooks
  // see changes in order. Recursive: hooks may register in turn. Also guards
  // `owner`, which tokens use and the destructor clears.
  std::recursive_mutex hookMutex;
  Observable* owner;

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Registration>> registrations;

  struct ChainEntry {
    const void* observer;
    std::string keyPath;
    std::shared_ptr<Chain> chain;
  };
  std::vector<ChainEntry> chains;

  // Old values read by a will call, waiting for the matching did call.
  struct PendingChange {
    std::string key;
    std::vector<std::pair<std::shared_ptr<Registration>, Value>> oldValues;
  };
  std::vector<PendingChange> pending;
  // Registrations that ask for old values; none: will calls cost one load.
  std::atomic<int> oldObservers{0};
  // Registrations plus pending changes; none: did calls cost one load (a
  // stock changes many values a push, mostly with nobody watching).
  std::atomic<std::size_t> deliverable{0};
  // With `mutex` held, after any change to either list.
  void recount() { deliverable.store(registrations.size() + pending.size(), std::memory_order_release); }

  std::size_t countPair(const void* observer, std::string_view keyPath) const {
    return static_cast<std::size_t>(std::count_if(registrations.begin(), registrations.end(), [&](const auto& r) {
      return r->observer == observer && r->keyPath == keyPath;
    }));
  }
  std::size_t countPath(std::string_view keyPath) const {
    return static_cast<std::size_t>(std::count_if(registrations.begin(), registrations.end(),
                                                  [&](const auto& r) { return r->keyPath == keyPath; }));
  }
  std::size_t countChains(const void* observer, std::string_view keyPath, bool anyObserver) const {
    return static_cast<std::size_t>(std::count_if(chains.begin(), chains.end(), [&](const ChainEntry& c) {
      return (anyObserver || c.observer == observer) && c.keyPath == keyPath;
    }));
  }
};

// ---------------------------------------------------------------------------
// An observation of a path across objects. segments_[0] is the object it was
// registered on; each link segment's key holds the next segment's object; the
// last segment (not a link) observes the rest of the path on its object, with
// the observer's options. A missing link leaves a link segment last.
//
// Relinking runs under `mutex_`; the observer hears of a move once the lock
// is let go (a value that an object's hook sets during the move reaches it at
// once, as it would reach any new observer). A thread that is inside a
// registry change does not wait for the mutex (the holder may be waiting for
// that registry): it marks the chain dirty and the holder relinks before it
// lets go.
class Observable::Chain : public std::enable_shared_from_this<Observable::Chain> {
 public:
  Chain(Observable& root, std::weak_ptr<Registry> rootRegistry, std::string keyPath, ObservingOptions options,
        Callback callback)
      : root_(&root),
        rootRegistry_(std::move(rootRegistry)),
        keyPath_(std::move(keyPath)),
        options_(options),
        callback_(std::move(callback)) {}

  // Registers on every object the path reaches now. The caller holds the
  // root's registry lock.
  void attach() {
    std::unique_lock lock(mutex_);
    busy_ = true;
    build(0, nullptr, 0);
    drainLocked();
    busy_ = false;
    lock.unlock();
    settle();
  }

  // Ends every registration; nothing is called after this returns (on this
  // thread: when it runs inside a relink of this chain, the relink finishes
  // the teardown before it returns).
  void detach() {
    // Flagged under the lock: a relink under way on another thread finishes
    // first, so only this thread (which holds the root's registry when it
    // comes from a removal) tears down the root's part.
    std::unique_lock lock(mutex_);
    detachLocked();
  }

  // As detach(), from the root's destructor, which has taken the root's
  // registrations already: the root's registry is not locked again, so this
  // chain's lock is never held while the registry's is taken.
  void detachFromEndedRoot() {
    std::unique_lock lock(mutex_);
    rootEnded_ = true;
    detachLocked();
  }

  // With mutex_ held.
  void detachLocked() {
    active_.store(false, std::memory_order_release);
    if (busy_) return;
    busy_ = true;
    truncate(0);
    busy_ = false;
  }

  void deliverInitial() {
    std::optional<Value> value;
    if (hasOption(options_, ObservingOptions::New)) {
      if (auto lock = lockFor(); lock.owns_lock()) value = readEndLocked();
      settle();
    }
    if (!active_.load(std::memory_order_acquire)) return;
    callback_(ObservedChange{keyPath_, true, *root_, value ? &*value : nullptr, nullptr});
  }

 private:
  static constexpr std::size_t kClean = std::numeric_limits<std::size_t>::max();

  struct Segment {
    std::weak_ptr<Observable> object;  // empty for the root
    std::string key;  // the link key, or the rest of the path on the last object
    bool link;
    std::size_t offset;  // where this segment's part of the path starts
    std::uint64_t id;
    std::shared_ptr<Registration> registration;
  };

  // The chain's lock for a call from a delivery or a will call: waits unless
  // this thread is inside a registry change.
  std::unique_lock<std::recursive_mutex> lockFor() {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (tRegistryDepth == 0) {
      lock.lock();
    } else {
      (void)lock.try_lock();
    }
    return lock;
  }

  std::shared_ptr<Observable> objectAt(std::size_t i) const {
    if (i == 0) return std::shared_ptr<Observable>(std::shared_ptr<void>(), root_);
    return segments_[i].object.lock();
  }

  void markDirty(std::size_t from) {
    std::size_t current = dirtyFrom_.load(std::memory_order_acquire);
    while (from < current && !dirtyFrom_.compare_exchange_weak(current, from, std::memory_order_acq_rel)) {
    }
  }

  // With the mutex held and busy_ set: relinks until nothing is dirty, or
  // tears everything down once the chain was removed.
  void drainLocked() {
    for (;;) {
      if (!active_.load(std::memory_order_acquire)) {
        truncate(0);
        return;
      }
      const std::size_t from = dirtyFrom_.exchange(kClean, std::memory_order_acq_rel);
      if (from == kClean) return;
      relinkFrom(from);
    }
  }

  // After letting go of the mutex: picks up what another thread marked while
  // it was held.
  void settle() {
    while (dirtyFrom_.load(std::memory_order_acquire) != kClean) {
      auto lock = lockFor();
      if (!lock.owns_lock() || busy_) return;  // the holder picks it up
      busy_ = true;
      drainLocked();
      busy_ = false;
    }
  }

  // Checks each link from segment `from` (>= 1) down; at the first object that
  // differs from what its parent holds now, leaves the rest and builds anew.
  void relinkFrom(std::size_t from) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i <= segments_.size(); ++i) {
      const Segment& parent = segments_[i - 1];
      if (!parent.link) return;
      auto parentObject = objectAt(i - 1);
      auto next = parentObject ? parentObject->observableForKey(parent.key) : nullptr;
      if (!active_.load(std::memory_order_acquire)) return;
      // Compared by ownership, so an object that went and a new one at its
      // address do not look alike.
      if (i < segments_.size() && next && segments_[i].object.lock() == next) continue;
      if (i == segments_.size() && !next) return;
      const std::size_t offset = parent.offset + parent.key.size() + 1;
      truncate(i);
      if (next) build(i, std::move(next), offset);
      return;
    }
  }

  // Registers segments from index `i` on, starting with `object` (the root
  // when i is 0) and the path from `offset`.
  void build(std::size_t i, std::shared_ptr<Observable> object, std::size_t offset) {
    for (;;) {
      Observable* target = i == 0 ? root_ : object.get();
      const std::string_view rest = std::string_view(keyPath_).substr(offset);
      const std::size_t dot = rest.find('.');
      const bool link = dot != std::string_view::npos && dot + 1 < rest.size() &&
                        target->keyHoldsObservable(rest.substr(0, dot));
      Segment segment{i == 0 ? std::weak_ptr<Observable>() : std::weak_ptr<Observable>(object),
                      std::string(link ? rest.substr(0, dot) : rest),
                      link,
                      offset,
                      ++lastID_,
                      nullptr};
      segment.registration = link ? linkRegistration(segment) : endRegistration(segment);
      if (!link) endID_.store(segment.id, std::memory_order_release);
      const auto registration = segment.registration;
      segments_.push_back(std::move(segment));
      target->addRegistration(registration);
      if (!active_.load(std::memory_order_acquire) || !link) return;
      auto next = target->observableForKey(segments_.back().key);
      if (!next) return;  // a missing link: wait for it
      object = std::move(next);
      offset += dot + 1;
      ++i;
    }
  }

  // Unregisters segments from index `i` on, the last first.
  void truncate(std::size_t i) {
    while (segments_.size() > i) {
      Segment segment = std::move(segments_.back());
      segments_.pop_back();
      if (!segment.link) endID_.store(0, std::memory_order_release);
      if (segments_.empty()) {
        // The root: through its registry, which knows whether it is still there.
        if (rootEnded_) continue;
        if (auto registry = rootRegistry_.lock()) {
          std::lock_guard hooks(registry->hookMutex);
          if (registry->owner) registry->owner->removeRegistration(segment.registration);
        }
      } else if (auto object = segment.object.lock()) {
        object->removeRegistration(segment.registration);
      }
    }
  }

  // The value at the end of the path through the current links: null when a
  // link is missing, nullopt when the last object does not tell.
  std::optional<Value> readEndLocked() const {
    if (segments_.empty()) return std::nullopt;
    const Segment& last = segments_.back();
    if (last.link) return Value();
    auto object = objectAt(segments_.size() - 1);
    if (!object) return Value();
    return object->valueForKey(last.key);
  }

  std::shared_ptr<Registration> linkRegistration(const Segment& segment) {
    std::weak_ptr<Chain> weak = weak_from_this();
    const std::uint64_t id = segment.id;
    const bool wantsOld = hasOption(options_, ObservingOptions::Old);
    Registration::OldReader reader;
    if (wantsOld) {
      reader = [weak]() -> std::optional<Value> {
        auto chain = weak.lock();
        if (!chain) return std::nullopt;
        std::optional<Value> value;
        if (auto lock = chain->lockFor(); lock.owns_lock()) value = chain->readEndLocked();
        chain->settle();
        return value;
      };
    }
    return std::make_shared<Registration>(
        this, segment.key, wantsOld ? ObservingOptions::Old : ObservingOptions::None,
        [weak, id](const ObservedChange& change) {
          if (auto chain = weak.lock()) chain->linkChanged(id, change);
        },
        std::move(reader));
  }

  std::shared_ptr<Registration> endRegistration(const Segment& segment) {
    std::weak_ptr<Chain> weak = weak_from_this();
    const std::uint64_t id = segment.id;
    const auto options = static_cast<ObservingOptions>(static_cast<unsigned>(options_) &
                                                       ~static_cast<unsigned>(ObservingOptions::Initial));
    return std::make_shared<Registration>(this, segment.key, options, [weak, id](const ObservedChange& change) {
      auto chain = weak.lock();
      if (!chain || chain->endID_.load(std::memory_order_acquire) != id) return;
      if (!chain->active_.load(std::memory_order_acquire)) return;
      chain->callback_(ObservedChange{chain->keyPath_, false, *chain->root_, change.newValue, change.oldValue});
    });
  }

  // A link of the path reported a change: move to the objects it leads to
  // now, then tell the observer once.
  void linkChanged(std::uint64_t id, const ObservedChange& change) {
    if (!active_.load(std::memory_order_acquire)) return;
    std::optional<Value> newValue;
    {
      auto lock = lockFor();
      if (lock.owns_lock()) {
        auto it = std::find_if(segments_.begin(), segments_.end(), [&](const Segment& s) { return s.id == id; });
        if (it == segments_.end()) return;  // a registration this chain has left
        markDirty(static_cast<std::size_t>(it - segments_.begin()) + 1);
        if (!busy_) {
          busy_ = true;
          drainLocked();
          busy_ = false;
          if (hasOption(options_, ObservingOptions::New)) newValue = readEndLocked();
        }
      } else {
        markDirty(1);
      }
    }
    settle();
    if (!active_.load(std::memory_order_acquire)) return;
    callback_(ObservedChange{keyPath_, false, *root_, newValue ? &*newValue : nullptr, change.oldValue});
  }

  Observable* const root_;
  const std::weak_ptr<Registry> rootRegistry_;
  bool rootEnded_ = false;  // under mutex_
  const std::string keyPath_;
  const ObservingOptions options_;
  const Callback callback_;

  std::recursive_mutex mutex_;
  // Guarded by mutex_.
  std::vector<Segment> segments_;
  bool busy_ = false;
  std::uint64_t lastID_ = 0;

  std::atomic<std::size_t> dirtyFrom_{kClean};
  std::atomic<bool> active_{true};
  // The last segment's id: only its registration forwards changes.
  std::atomic<std::uint64_t> endID_{0};
};

// ---------------------------------------------------------------------------

Observable::Observable() : registry_(std::make_shared<Registry>(this)) {}

Observable::Observable(const Observable& other) : Object(other), registry_(std::make_shared<Registry>(this)) {}

Observable& Observable::operator=(const Observable& other) {
  Object::operator=(other);
  return *this;
}

Observable::~Observable() {
  std::vector<Registry::ChainEntry> chains;
  {
    std::lock_guard hooks(registry_->hookMutex);
    registry_->owner = nullptr;
    std::lock_guard lock(registry_->mutex);
    for (const auto& r : registry_->registrations) r->active.store(false, std::memory_order_release);
    registry_->registrations.clear();
    registry_->pending.clear();
    registry_->recount();
    chains.swap(registry_->chains);
  }
  // Paths registered here leave the objects they pass through; this object's
  // own part went with its registrations above.
  for (auto& entry : chains) entry.chain->detachFromEndedRoot();
}

std::string_view Observable::linkKeyOf(std::string_view keyPath) const {
  const std::size_t dot = keyPath.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= keyPath.size()) return {};
  const std::string_view key = keyPath.substr(0, dot);
  return keyHoldsObservable(key) ? key : std::string_view();
}

void Observable::addObserver(const void* observer, std::string keyPath, ObservingOptions options,
                             Callback callback) {
  if (!linkKeyOf(keyPath).empty()) {
    addChain(observer, std::move(keyPath), options, std::move(callback));
    return;
  }
  auto registration = std::make_shared<Registration>(observer, std::move(keyPath), options, std::move(callback));
  addRegistration(registration);
  if (hasOption(options, ObservingOptions::Initial) && registration->active.load(std::memory_order_acquire)) {
    std::optional<Value> value;
    if (hasOption(options, ObservingOptions::New)) value = valueForKey(registration->keyPath);
    registration->callback(ObservedChange{registration->keyPath, true, *this, value ? &*value : nullptr});
  }
}

void Observable::addRegistration(const std::shared_ptr<Registration>& registration) {
  const std::string& path = registration->keyPath;
  std::lock_guard hooks(registry_->hookMutex);
  RegistryScope scope;
  bool firstOfPair = false;
  bool firstOfPath = false;
  {
    std::lock_guard lock(registry_->mutex);
    firstOfPath = registry_->countPath(path) == 0;
    firstOfPair = firstOfPath || registry_->countPair(registration->observer, path) == 0;
    registry_->registrations.push_back(registration);
    registry_->recount();
    if (hasOption(registration->options, ObservingOptions::Old)) registry_->oldObservers.fetch_add(1);
  }
  if (firstOfPath) firstObserverAddedForKeyPath(path);
  if (firstOfPair) observerAddedForKeyPath(registration->observer, path);
}

void Observable::addChain(const void* observer, std::string keyPath, ObservingOptions options, Callback callback) {
  auto chain = std::make_shared<Chain>(*this, registry_, keyPath, options, std::move(callback));
  {
    std::lock_guard hooks(registry_->hookMutex);
    RegistryScope scope;
    {
      std::lock_guard lock(registry_->mutex);
      registry_->chains.push_back({observer, std::move(keyPath), chain});
    }
    chain->attach();
  }
  if (hasOption(options, ObservingOptions::Initial)) chain->deliverInitial();
}

bool Observable::removeObserver(const void* observer, std::string_view keyPath) {
  std::shared_ptr<Registration> removed;
  std::shared_ptr<Chain> chain;
  {
    std::lock_guard hooks(registry_->hookMutex);
    RegistryScope scope;
    {
      std::lock_guard lock(registry_->mutex);
      auto& list = registry_->registrations;
      auto it = std::find_if(list.rbegin(), list.rend(), [&](const auto& r) {
        return r->observer == observer && r->keyPath == keyPath;
      });
      if (it != list.rend()) {
        removed = *it;
      } else {
        auto& chains = registry_->chains;
        auto c = std::find_if(chains.rbegin(), chains.rend(), [&](const Registry::ChainEntry& e) {
          return e.observer == observer && e.keyPath == keyPath;
        });
        if (c != chains.rend()) {
          chain = c->chain;
          chains.erase(std::next(c).base());
        }
      }
    }
    if (removed) {
      unregisterLocked(removed);
    } else if (chain) {
      chain->detach();
    } else {
      LOG_WARN("removing an observer that is not registered for key path {}", keyPath);
      return false;
    }
  }
  // `removed` (and the callback it holds) goes only now, outside the locks.
  return true;
}

void Observable::removeRegistration(const std::shared_ptr<Registration>& registration) {
  std::lock_guard hooks(registry_->hookMutex);
  RegistryScope scope;
  unregisterLocked(registration);
}

// With hookMutex held.
void Observable::unregisterLocked(const std::shared_ptr<Registration>& registration) {
  std::size_t pairLeft = 0;
  std::size_t pathLeft = 0;
  {
    std::lock_guard lock(registry_->mutex);
    auto& list = registry_->registrations;
    auto it = std::find(list.begin(), list.end(), registration);
    if (it == list.end()) return;
    registration->active.store(false, std::memory_order_release);
    if (hasOption(registration->options, ObservingOptions::Old)) registry_->oldObservers.fetch_sub(1);
    list.erase(it);
    registry_->recount();
    pairLeft = registry_->countPair(registration->observer, registration->keyPath);
    pathLeft = registry_->countPath(registration->keyPath);
  }
  if (pairLeft == 0) observerRemovedForKeyPath(registration->observer, registration->keyPath);
  if (pathLeft == 0) lastObserverRemovedForKeyPath(registration->keyPath);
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
  return registry_->countPair(observer, keyPath) + registry_->countChains(observer, keyPath, false);
}

std::size_t Observable::observationCount(std::string_view keyPath) const {
  std::lock_guard lock(registry_->mutex);
  return registry_->countPath(keyPath) + registry_->countChains(nullptr, keyPath, true);
}

bool Observable::keyHoldsObservable(std::string_view) const { return false; }

std::shared_ptr<Observable> Observable::observableForKey(std::string_view) const { return nullptr; }

std::optional<Value> Observable::valueForKey(std::string_view) const { return std::nullopt; }

void Observable::willChangeValueForKey(std::string_view key) { beginChange(key, nullptr, nullptr); }

void Observable::didChangeValueForKey(std::string_view key) { deliverChange(key, nullptr, nullptr); }

void Observable::didChangeValueForKey(std::string_view key, const Value& newValue) {
  deliverChange(key, [](const void* source) { return *static_cast<const Value*>(source); }, &newValue);
}

void Observable::beginChange(std::string_view key, ValueMaker makeOld, const void* source) {
  if (registry_->oldObservers.load(std::memory_order_acquire) == 0) return;
  std::vector<std::shared_ptr<Registration>> wanting;
  {
    std::lock_guard lock(registry_->mutex);
    for (const auto& r : registry_->registrations) {
      if (r->keyPath == key && hasOption(r->options, ObservingOptions::Old)) wanting.push_back(r);
    }
  }
  if (wanting.empty()) return;
  // Read outside the lock: a reader may lock an observation across objects.
  Registry::PendingChange change{std::string(key), {}};
  std::optional<Value> own;
  bool ownRead = false;
  for (const auto& r : wanting) {
    std::optional<Value> value;
    if (r->oldReader) {
      value = r->oldReader();
    } else {
      if (!ownRead) {
        own = makeOld ? std::optional<Value>(makeOld(source)) : valueForKey(key);
        ownRead = true;
      }
      value = own;
    }
    if (value) change.oldValues.emplace_back(r, std::move(*value));
  }
  std::lock_guard lock(registry_->mutex);
  auto& pending = registry_->pending;
  if (pending.size() >= kMaxPendingChanges) pending.erase(pending.begin());
  pending.push_back(std::move(change));
  registry_->recount();
}

void Observable::deliverChange(std::string_view key, ValueMaker makeValue, const void* source) {
  if (registry_->deliverable.load(std::memory_order_acquire) == 0) return;
  // Observers run on the main queue: a change they would hear of is made there.
  checkMainThread("an observed setter");
  std::vector<std::shared_ptr<Registration>> targets;
  std::optional<Registry::PendingChange> olds;
  {
    std::lock_guard lock(registry_->mutex);
    for (const auto& r : registry_->registrations) {
      if (pathIsAtOrBelow(r->keyPath, key)) targets.push_back(r);
    }
    auto& pending = registry_->pending;
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      if (it->key == key) {
        olds = std::move(*it);
        pending.erase(std::next(it).base());
        registry_->recount();
        break;
      }
    }
  }
  // Made before any call, so every observer sees the value that was set even
  // if a callback sets it again or destroys this object.
  std::optional<Value> newValue;
  const bool wanted = std::any_of(targets.begin(), targets.end(), [&](const auto& r) {
    return r->keyPath.size() == key.size() && hasOption(r->options, ObservingOptions::New);
  });
  if (wanted) newValue = makeValue ? std::optional<Value>(makeValue(source)) : valueForKey(key);
  // The destructor deactivates every registration, so once a callback has
  // destroyed this object nothing below touches it.
  for (const auto& target : targets) {
    if (!target->active.load(std::memory_order_acquire)) continue;
    const bool exact = target->keyPath.size() == key.size();
    const Value* value = exact && newValue && hasOption(target->options, ObservingOptions::New) ? &*newValue : nullptr;
    const Value* old = nullptr;
    if (exact && olds && hasOption(target->options, ObservingOptions::Old)) {
      for (const auto& [registration, oldValue] : olds->oldValues) {
        if (registration == target) {
          old = &oldValue;
          break;
        }
      }
    }
    target->callback(ObservedChange{target->keyPath, false, *this, value, old});
  }
}

void Observable::observerAddedForKeyPath(const void*, const std::string&) {}

void Observable::observerRemovedForKeyPath(const void*, const std::string&) {}

void Observable::firstObserverAddedForKeyPath(const std::string&) {}

void Observable::lastObserverRemovedForKeyPath(const std::string&) {}

}  // namespace platform
