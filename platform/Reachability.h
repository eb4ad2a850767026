#pragma once

// Network reachability: not reachable, Wi-Fi (any wired or wireless LAN
// interface) or mobile network (wwan, ppp), with a change notification.
//
//   auto monitor = platform::Reachability::reachabilityForInternetConnection();
//   auto token = NotificationCenter::defaultCenter().addObserver(
//       platform::kReachabilityChangedNotification, monitor.get(), ...);
//   monitor->startNotifier();
//
// The status comes from a source: on the machine, a poller of the network
// interfaces; else a ControlledReachabilitySource installed with
// setReachabilitySource() before the monitor is made, or an interface poller
// reading a list of its owner's. Loopback never makes the status
// reachable; a source also says whether a loopback interface is up, for
// callers whose servers all live on this machine.

#include "platform/SerialQueue.h"
#include "platform/Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Posted on the main queue with the monitor as object.
inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class ReachabilitySource {
 public:
  using Listener = std::function<void()>;
  virtual ~ReachabilitySource() = default;

  virtual NetworkStatus currentStatus() const = 0;
  // Whether a loopback interface is up with an address.
  virtual bool isLoopbackUp() const { return false; }
  // Listeners are called (on any thread) after the status or the loopback
  // state changed.
  std::uint64_t addListener(Listener listener);
  void removeListener(std::uint64_t id);

 protected:
  void notifyListeners();
  // The first listener came / the last one went.
  virtual void startWatching() {}
  virtual void stopWatching() {}

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Listener>> listeners_;
  std::uint64_t nextID_ = 1;
};

// A source whose status is set by hand.
class ControlledReachabilitySource final : public ReachabilitySource {
 public:
  explicit ControlledReachabilitySource(NetworkStatus initial = ReachableViaWiFi, bool loopbackUp = false)
      : status_(initial), loopbackUp_(loopbackUp) {}
  NetworkStatus currentStatus() const override { return status_.load(); }
  bool isLoopbackUp() const override { return loopbackUp_.load(); }
  // Each tells the listeners when its value changed.
  void setStatus(NetworkStatus status);
  void setLoopbackUp(bool up);

 private:
  std::atomic<NetworkStatus> status_;
  std::atomic<bool> loopbackUp_;
};

// Polls the network interfaces of the machine (getifaddrs) while watched.
class InterfaceReachabilitySource final : public ReachabilitySource,
                                          public std::enable_shared_from_this<InterfaceReachabilitySource> {
 public:
  struct Interface {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;
  };

  // Lists the interfaces; readInterfaces() on the machine.
  using InterfaceReader = std::function<std::vector<Interface>()>;

  explicit InterfaceReachabilitySource(Seconds pollInterval = Seconds(2.0), InterfaceReader reader = nullptr);
  ~InterfaceReachabilitySource() override;

  NetworkStatus currentStatus() const override;
  bool isLoopbackUp() const override;
  // Wi-Fi when a usable non-loopback LAN interface exists, else mobile when
  // a usable wwan/ppp interface exists, else not reachable.
  static NetworkStatus classify(const std::vector<Interface>& interfaces);
  // Whether a loopback interface is up and running with an address.
  static bool hasUsableLoopback(const std::vector<Interface>& interfaces);
  static std::vector<Interface> readInterfaces();
  // Reads the interfaces now (the poller's work), telling the listeners of a
  // change.
  void poll();

 protected:
  void startWatching() override;
  void stopWatching() override;

 private:
  Seconds pollInterval_;
  InterfaceReader reader_;
  std::shared_ptr<SerialQueue> queue_;
  std::atomic<NetworkStatus> last_{NotReachable};
  std::atomic<bool> loopbackUp_{false};
  std::mutex timerMutex_;
  Timer timer_;
};

class Reachability {
 public:
  // A monitor of the installed source.
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();
  explicit Reachability(std::shared_ptr<ReachabilitySource> source);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  NetworkStatus currentReachabilityStatus() const;
  bool isLoopbackUp() const;
  // Posts one notification for the status at start, then one per change.
  bool startNotifier();
  void stopNotifier();

 private:
  static void postChange(const void* monitor, const std::shared_ptr<std::atomic<bool>>& alive);

  std::shared_ptr<ReachabilitySource> source_;
  std::mutex mutex_;
  std::uint64_t listenerID_ = 0;
  // Lets a notification queued before destruction see that the monitor is gone.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

// The source new monitors use (an InterfaceReachabilitySource until one is
// installed); set returns the previous one.
std::shared_ptr<ReachabilitySource> reachabilitySource();
std::shared_ptr<ReachabilitySource> setReachabilitySource(std::shared_ptr<ReachabilitySource> source);

}  // namespace platform
