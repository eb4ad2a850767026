#include "platform/NotificationCenter.h"

#include "platform/MainThreadCheck.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

struct Registration {
  Registration(const void* s, NotificationCenter::Callback c) : sender(s), callback(std::move(c)) {}
  const void* sender;
  NotificationCenter::Callback callback;
  // Cleared under the center's lock before removal returns; delivery checks it
  // right before each call, so a removal made during delivery takes effect.
  std::atomic<bool> active{true};
};

}  // namespace

struct NotificationCenter::State {
  std::mutex mutex;
  std::unordered_map<std::string, std::vector<std::shared_ptr<Registration>>> byName;

  void remove(const std::string& name, const std::shared_ptr<Registration>& registration) {
    std::lock_guard lock(mutex);
    registration->active.store(false, std::memory_order_release);
    auto it = byName.find(name);
    if (it == byName.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), registration), list.end());
    if (list.empty()) byName.erase(it);
  }
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed, so observers removed during static destruction still find it.
  static auto* center = new NotificationCenter();
  return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* sender, Callback callback) {
  auto registration = std::make_shared<Registration>(sender, std::move(callback));
  {
    std::lock_guard lock(state_->mutex);
    state_->byName[name].push_back(registration);
  }
  std::weak_ptr<State> weakState = state_;
  return ObserverToken([weakState, name = std::move(name), registration = std::move(registration)] {
    if (auto state = weakState.lock()) {
      state->remove(name, registration);
    } else {
      registration->active.store(false, std::memory_order_release);
    }
  });
}

void NotificationCenter::post(std::string name, const void* object, Dictionary userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Registration>> targets;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->byName.find(notification.name);
    if (it == state_->byName.end()) return;
    for (const auto& registration : it->second) {
      if (registration->sender == nullptr || registration->sender == notification.object) {
        targets.push_back(registration);
      }
    }
  }
  // The program's observers of the default centre run on the main queue.
  if (!targets.empty() && this == &defaultCenter()) checkMainThread("a notification post");
  // The snapshot keeps each callback alive even if its observer is removed
  // (possibly by itself) while it runs.
  for (const auto& registration : targets) {
    if (registration->active.load(std::memory_order_acquire)) registration->callback(notification);
  }
}

}  // namespace platform
