/*
 * Turns the state of the machine's network interfaces into a reachability status and posts a
 * notification on the main queue when it changes. A source keeps the status and a list of
 * listeners; the interface source runs its polling timer from the first listener's arrival to the
 * last one's removal. A poll reads the interfaces, stores the derived status and loopback state,
 * and calls the listeners if either changed. A monitor's listener then queues the notification.
 * Status reads return the stored value without touching the interfaces.
 */
#include "platform/Reachability.h"

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

namespace {

std::mutex& sourceMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<ReachabilitySource>& sourceSlot() {
  static std::shared_ptr<ReachabilitySource> slot;
  return slot;
}

// rfind() from position 0 tests the start of the name only, so "wwan0" is mobile and "xppp0" is
// not.
bool isMobileInterface(const std::string& name) {
  for (const char* prefix : {"wwan", "wwp", "ppp", "rmnet"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

// ---- ReachabilitySource

std::uint64_t ReachabilitySource::addListener(Listener listener) {
  bool first = false;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    first = listeners_.empty();
    id = nextID_++;
    listeners_[id] = std::make_shared<Listener>(std::move(listener));
  }
  // Called with mutex_ released, so an override can take its own lock or notify listeners without
  // deadlocking.
  if (first) startWatching();
  return id;
}

void ReachabilitySource::removeListener(std::uint64_t id) {
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    // An unknown id erases nothing, so removing the same listener twice does not stop the watching
    // twice.
    last = listeners_.erase(id) > 0 && listeners_.empty();
  }
  if (last) stopWatching();
}

void ReachabilitySource::notifyListeners() {
  // Listeners run from a copy with mutex_ free, so one may add or remove listeners during its
  // call. The shared pointers keep a function alive while it runs; one removed after the copy was
  // taken can still be called.
  std::vector<std::shared_ptr<Listener>> copy;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, l] : listeners_) copy.push_back(l);
  }
  for (const auto& l : copy) (*l)();
}

void ControlledReachabilitySource::setStatus(NetworkStatus status) {
  // exchange() returns the old value, so of two threads setting the same new status only one
  // notifies.
  if (status_.exchange(status) != status) notifyListeners();
}

void ControlledReachabilitySource::setLoopbackUp(bool up) {
  if (loopbackUp_.exchange(up) != up) notifyListeners();
}

// ---- InterfaceReachabilitySource

InterfaceReachabilitySource::InterfaceReachabilitySource(Seconds pollInterval, InterfaceReader reader)
    : pollInterval_(pollInterval),
      reader_(reader ? std::move(reader) : InterfaceReader(&InterfaceReachabilitySource::readInterfaces)),
      queue_(SerialQueue::create("cn.quelmo.reachability")) {
  // Read once here so the status means something before anyone watches. Without listeners it stays
  // at this reading until poll() is called.
  const auto interfaces = reader_();
  last_.store(classify(interfaces));
  loopbackUp_.store(hasUsableLoopback(interfaces));
}

InterfaceReachabilitySource::~InterfaceReachabilitySource() {
  std::lock_guard lock(timerMutex_);
  timer_.cancel();
}

NetworkStatus InterfaceReachabilitySource::currentStatus() const { return last_.load(); }

bool InterfaceReachabilitySource::isLoopbackUp() const { return loopbackUp_.load(); }

bool InterfaceReachabilitySource::hasUsableLoopback(const std::vector<Interface>& interfaces) {
  for (const auto& i : interfaces) {
    if (i.loopback && i.up && i.running && i.hasAddress) return true;
  }
  return false;
}

NetworkStatus InterfaceReachabilitySource::classify(const std::vector<Interface>& interfaces) {
  bool mobile = false;
  for (const auto& i : interfaces) {
    // A usable LAN interface decides at once, while a mobile one is only remembered: usable
    // "rmnet0" followed by usable "wlan0" gives ReachableViaWiFi.
    if (i.loopback || !i.up || !i.running || !i.hasAddress) continue;
    if (isMobileInterface(i.name)) {
      mobile = true;
    } else {
      return ReachableViaWiFi;
    }
  }
  return mobile ? ReachableViaWWAN : NotReachable;
}

std::vector<InterfaceReachabilitySource::Interface> InterfaceReachabilitySource::readInterfaces() {
  std::vector<Interface> result;
  ifaddrs* list = nullptr;
  // The empty list returned on failure classifies as NotReachable, with loopback down.
  if (getifaddrs(&list) != 0) {
    LOG_WARN("reachability: getifaddrs failed");
    return result;
  }
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_name == nullptr) continue;
    Interface i;
    i.name = a->ifa_name;
    i.up = (a->ifa_flags & IFF_UP) != 0;
    i.running = (a->ifa_flags & IFF_RUNNING) != 0;
    i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    // getifaddrs() lists an entry per address, so an interface can appear several times; one entry
    // with an IP address is enough for the checks above. ifa_addr may be null.
    i.hasAddress = a->ifa_addr != nullptr &&
                   (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
    result.push_back(std::move(i));
  }
  freeifaddrs(list);
  return result;
}

void InterfaceReachabilitySource::startWatching() {
  // The weak pointer keeps the timer from owning the source; a tick that comes after its
  // destruction does nothing.
  std::weak_ptr<InterfaceReachabilitySource> weak = weak_from_this();
  std::lock_guard lock(timerMutex_);
  timer_ = Timer::repeating(queue_, pollInterval_, pollInterval_, [weak] {
    if (auto self = weak.lock()) self->poll();
  });
}

void InterfaceReachabilitySource::stopWatching() {
  std::lock_guard lock(timerMutex_);
  timer_.cancel();
}

void InterfaceReachabilitySource::poll() {
  const auto interfaces = reader_();
  const NetworkStatus now = classify(interfaces);
  const bool loopback = hasUsableLoopback(interfaces);
  // Both values are stored before the test, so a poll that changes both notifies once.
  const bool statusChanged = last_.exchange(now) != now;
  const bool loopbackChanged = loopbackUp_.exchange(loopback) != loopback;
  if (statusChanged || loopbackChanged) notifyListeners();
}

// ---- Reachability

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return std::make_shared<Reachability>(reachabilitySource());
}

Reachability::Reachability(std::shared_ptr<ReachabilitySource> source) : source_(std::move(source)) {}

Reachability::~Reachability() {
  // Cleared before the listener is removed, because notifyListeners() may already hold a copy that
  // removal cannot stop.
  alive_->store(false);
  stopNotifier();
}

NetworkStatus Reachability::currentReachabilityStatus() const {
  return source_ ? source_->currentStatus() : NotReachable;
}

bool Reachability::isLoopbackUp() const { return source_ && source_->isLoopbackUp(); }

bool Reachability::startNotifier() {
  if (!source_) return false;
  {
    std::lock_guard lock(mutex_);
    // Source ids start at 1, so 0 means not started. A repeated start adds no listener and posts
    // nothing.
    if (listenerID_ != 0) return true;
    const void* monitor = this;
    listenerID_ = source_->addListener([monitor, alive = alive_] { postChange(monitor, alive); });
  }
  postChange(this, alive_);
  return true;
}

void Reachability::stopNotifier() {
  std::uint64_t id = 0;
  {
    // The id is taken and cleared in one locked step, so concurrent stops remove the listener
    // once.
    std::lock_guard lock(mutex_);
    id = listenerID_;
    listenerID_ = 0;
  }
  if (id != 0 && source_) source_->removeListener(id);
}

// The flag is tested again on the main queue, since the monitor may be destroyed while the task
// waits there.
void Reachability::postChange(const void* monitor, const std::shared_ptr<std::atomic<bool>>& alive) {
  if (!alive->load()) return;
  mainQueue()->async([monitor, alive] {
    if (alive->load()) NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, monitor);
  });
}

std::shared_ptr<ReachabilitySource> reachabilitySource() {
  std::lock_guard lock(sourceMutex());
  auto& slot = sourceSlot();
  if (!slot) slot = std::make_shared<InterfaceReachabilitySource>();
  return slot;
}

// Monitors already made keep their source. Installing null makes the next reachabilitySource()
// create a new interface poller.
std::shared_ptr<ReachabilitySource> setReachabilitySource(std::shared_ptr<ReachabilitySource> source) {
  std::lock_guard lock(sourceMutex());
  auto previous = std::move(sourceSlot());
  sourceSlot() = std::move(source);
  return previous;
}

}  // namespace platform
