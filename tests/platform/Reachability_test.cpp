// Reachability: interface classification and the change notifications.

#include "platform/Reachability.h"

#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using Interface = platform::InterfaceReachabilitySource::Interface;

TEST(InterfaceReachability, ClassifiesUsableInterfaces) {
  // As the rows below show, the second flag stands for running, the third for loopback and the
  // fourth for having an address. An interface counts towards the status only when it runs, has an
  // address and is not loopback.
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
  // The name decides the kind: eth and wlan give the WiFi status, wwan and ppp the mobile one.
  // Position in the list does not matter, since wwan0 stands before eth0 in one row and the LAN
  // still wins.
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
  // The replaced queue is returned and put back at the end; otherwise later tests would post to a
  // queue that nobody pumps.
  auto previous = platform::setMainQueue(main);
  auto source = std::make_shared<platform::ControlledReachabilitySource>(platform::ReachableViaWiFi);
  auto monitor = std::make_shared<platform::Reachability>(source);
  std::vector<int> seen;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kReachabilityChangedNotification, monitor.get(),
      [&](const platform::Notification&) { seen.push_back(monitor->currentReachabilityStatus()); });

  ASSERT_TRUE(monitor->startNotifier());
  main->runUntilIdle();
  // The statuses are stored as ints: 0 is not reachable, 1 is WiFi and 2 is mobile. This one entry
  // is the report made on starting, before any change.
  EXPECT_EQ(seen, std::vector<int>{1});
  source->setStatus(platform::ReachableViaWiFi);  // no change, no notification
  source->setStatus(platform::NotReachable);
  // Pumped between the two changes because the observer reads the monitor's status when it runs,
  // not when the change was made. With a single pump after both, it could record 2 twice and miss
  // the 0.
  main->runUntilIdle();
  source->setStatus(platform::ReachableViaWWAN);
  main->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 2}));

  monitor->stopNotifier();
  // A real change, from mobile to WiFi, so the silence that follows is due to the stop and not to
  // an equal status.
  source->setStatus(platform::ReachableViaWiFi);
  main->runUntilIdle();
  EXPECT_EQ(seen.size(), 3u) << "a stopped monitor posts nothing";
  platform::setMainQueue(previous);
}

TEST(Reachability, AnInstalledSourceServesNewMonitors) {
  auto source = std::make_shared<platform::ControlledReachabilitySource>(platform::NotReachable);
  auto previous = platform::setReachabilitySource(source);
  // Made after the source was installed, since that is the source it is expected to use.
  auto monitor = platform::Reachability::reachabilityForInternetConnection();
  EXPECT_EQ(monitor->currentReachabilityStatus(), platform::NotReachable);
  source->setStatus(platform::ReachableViaWWAN);
  // The new status is visible without startNotifier() and without pumping a queue: asking for it
  // does not depend on notifications.
  EXPECT_EQ(monitor->currentReachabilityStatus(), platform::ReachableViaWWAN);
  platform::setReachabilitySource(previous);
}

}  // namespace

// The interface poller over a list the test controls: loopback alone never
// makes the status reachable, but the source says it is up, and a change of
// either reaches the monitor.
TEST(InterfaceReachability, ReportsLoopbackApartFromTheStatus) {
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  // The mutex and the list are declared before the source whose reader refers to them, so they are
  // destroyed after it.
  std::mutex mutex;
  std::vector<Interface> interfaces;  // nothing up at first
  // An interval of 3600 seconds keeps timed polling out of the test and leaves poll() to set the
  // pace. The reader returns a copy made under the lock, so a call from another thread never sees
  // a half-replaced list.
  auto source = std::make_shared<platform::InterfaceReachabilitySource>(platform::Seconds(3600), [&] {
    std::lock_guard lock(mutex);
    return interfaces;
  });
  auto set = [&](std::vector<Interface> now) {
    std::lock_guard lock(mutex);
    interfaces = std::move(now);
  };
  EXPECT_EQ(source->currentStatus(), platform::NotReachable);
  EXPECT_FALSE(source->isLoopbackUp());

  auto monitor = std::make_shared<platform::Reachability>(source);
  int posts = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kReachabilityChangedNotification, monitor.get(), [&](const platform::Notification&) { ++posts; });
  ASSERT_TRUE(monitor->startNotifier());
  main->runUntilIdle();
  // The totals in the steps count on from this 1, so a wrong start ends the test here instead of
  // failing every step.
  ASSERT_EQ(posts, 1);  // the start report

  struct Step {
    const char* what;
    std::vector<Interface> interfaces;
    platform::NetworkStatus status;
    bool loopback;
    // A running total that includes the start report, not the number of posts in this step.
    int posts;
  };
  const Interface lo{"lo", true, true, true, true};
  const Interface loNoAddress{"lo", true, true, true, false};
  const Interface eth{"eth0", true, true, false, true};
  // Loopback coming up leaves the status at NotReachable but still counts as a change, so the
  // total goes from 1 to 2. The same list again leaves it at 2. In the last step only the loopback
  // flag changes, which takes it from 4 to 5.
  const std::vector<Step> steps = {
      {"loopback comes up", {lo}, platform::NotReachable, true, 2},
      {"the same again", {lo}, platform::NotReachable, true, 2},
      {"a LAN joins", {lo, eth}, platform::ReachableViaWiFi, true, 3},
      {"the LAN goes", {lo}, platform::NotReachable, true, 4},
      {"loopback loses its address", {loNoAddress}, platform::NotReachable, false, 5},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    set(s.interfaces);
    // poll() makes the source read the new list, and the pump then delivers any post it caused.
    // Without both, the count below would still be that of the step before.
    source->poll();
    main->runUntilIdle();
    EXPECT_EQ(monitor->currentReachabilityStatus(), s.status);
    EXPECT_EQ(monitor->isLoopbackUp(), s.loopback);
    EXPECT_EQ(posts, s.posts);
  }
  monitor->stopNotifier();
  platform::setMainQueue(previous);
}

TEST(Reachability, TheControlledSourceReportsLoopbackChanges) {
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  auto source = std::make_shared<platform::ControlledReachabilitySource>(platform::NotReachable);
  auto monitor = std::make_shared<platform::Reachability>(source);
  int posts = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kReachabilityChangedNotification, monitor.get(), [&](const platform::Notification&) { ++posts; });
  ASSERT_TRUE(monitor->startNotifier());
  main->runUntilIdle();
  EXPECT_FALSE(monitor->isLoopbackUp());
  source->setLoopbackUp(true);
  source->setLoopbackUp(true);  // no change, no report
  main->runUntilIdle();
  EXPECT_TRUE(monitor->isLoopbackUp());
  EXPECT_EQ(monitor->currentReachabilityStatus(), platform::NotReachable);
  // One start report and one for the first setLoopbackUp(true). The status was NotReachable
  // throughout, so loopback alone caused the second post.
  EXPECT_EQ(posts, 2);
  monitor->stopNotifier();
  platform::setMainQueue(previous);
}
