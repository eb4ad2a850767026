// Reachability: interface classification and the change notifications.

#include "platform/Reachability.h"

#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Interface = platform::InterfaceReachabilitySource::Interface;

TEST(InterfaceReachability, ClassifiesUsableInterfaces) {
  const Interface lo{"lo", true, true, true, true};
  const Interface eth{"eth0", true, true, false, true};
  const Interface wlan{"wlan0", true, true, false, true};
  const Interface wwan{"wwan0", true, true, false, true};
  const Interface ppp{"ppp0", true, true, false, true};
  const Interface ethDown{"eth1", true, false, false, true};
  const Interface ethNoAddress{"eth2", true, true, false, false};
  struct Case {
    const char* what;
    std::vector<Interface> interfaces;
    platform::NetworkStatus expected;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, platform::NotReachable},
      {"loopback only", {lo}, platform::NotReachable},
      {"ethernet", {lo, eth}, platform::ReachableViaWiFi},
      {"wireless", {wlan}, platform::ReachableViaWiFi},
      {"mobile", {lo, wwan}, platform::ReachableViaWWAN},
      {"ppp", {ppp}, platform::ReachableViaWWAN},
      {"lan wins over mobile", {wwan, eth}, platform::ReachableViaWiFi},
      {"not running or no address", {ethDown, ethNoAddress}, platform::NotReachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::InterfaceReachabilitySource::classify(c.interfaces), c.expected);
  }
}

TEST(Reachability, PostsTheStartStatusThenEachChangeOnTheMainQueue) {
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  auto source = std::make_shared<platform::ControlledReachabilitySource>(platform::ReachableViaWiFi);
  auto monitor = std::make_shared<platform::Reachability>(source);
  std::vector<int> seen;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kReachabilityChangedNotification, monitor.get(),
      [&](const platform::Notification&) { seen.push_back(monitor->currentReachabilityStatus()); });

  ASSERT_TRUE(monitor->startNotifier());
  main->runUntilIdle();
  EXPECT_EQ(seen, std::vector<int>{1});
  source->setStatus(platform::ReachableViaWiFi);  // no change, no notification
  source->setStatus(platform::NotReachable);
  main->runUntilIdle();
  source->setStatus(platform::ReachableViaWWAN);
  main->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 2}));

  monitor->stopNotifier();
  source->setStatus(platform::ReachableViaWiFi);
  main->runUntilIdle();
  EXPECT_EQ(seen.size(), 3u) << "a stopped monitor posts nothing";
  platform::setMainQueue(previous);
}

TEST(Reachability, AnInstalledSourceServesNewMonitors) {
  auto source = std::make_shared<platform::ControlledReachabilitySource>(platform::NotReachable);
  auto previous = platform::setReachabilitySource(source);
  auto monitor = platform::Reachability::reachabilityForInternetConnection();
  EXPECT_EQ(monitor->currentReachabilityStatus(), platform::NotReachable);
  source->setStatus(platform::ReachableViaWWAN);
  EXPECT_EQ(monitor->currentReachabilityStatus(), platform::ReachableViaWWAN);
  platform::setReachabilitySource(previous);
}

}  // namespace
