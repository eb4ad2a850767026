// The main-queue contract checked at run time: the test executables turn the
// check on (tests/support/test_main.cpp), so a change observers hear of, or a
// post on the default centre, made off the main queue's thread fails the test.

#include "platform/MainThreadCheck.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "tests/platform/ObservableTestNode.h"

namespace {

class MainThreadCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::setMainQueue(main_); }
  void TearDown() override { platform::setMainQueue(previous_); }

  template <class Fn>
  static void onAnotherThread(Fn fn) {
    std::thread(fn).join();
  }

  std::shared_ptr<platform::PumpedMainQueue> main_ = platform::PumpedMainQueue::create();
  std::shared_ptr<platform::MainQueue> previous_;
};

TEST_F(MainThreadCheckTest, AnObservedSetterOrADefaultCentrePostOffTheMainThreadFailsTheTest) {
  testnode::Node node("n");
  int heard = 0;
  node.addObserver(this, "price", platform::ObservingOptions::New, [&](const platform::ObservedChange&) { ++heard; });
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "MainThreadCheckPlanted", nullptr, [&](const platform::Notification&) { ++heard; });

  // On the main thread: no failure.
  node.setInt("price", 1);
  platform::NotificationCenter::defaultCenter().post("MainThreadCheckPlanted");
  EXPECT_EQ(heard, 2);

  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(onAnotherThread([&] { node.setInt("price", 2); }),
                                         "an observed setter called off the main queue's thread");
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      onAnotherThread([] { platform::NotificationCenter::defaultCenter().post("MainThreadCheckPlanted"); }),
      "a notification post called off the main queue's thread");

  // A post marked for any thread, whose observers hop to the main queue
  // themselves.
  heard = 0;
  onAnotherThread([] {
    platform::AnyThreadAllowed anyThread;
    platform::NotificationCenter::defaultCenter().post("MainThreadCheckPlanted");
  });
  EXPECT_EQ(heard, 1);
  node.removeObserver(this, "price");
}

TEST_F(MainThreadCheckTest, WhatNobodyHearsAndPrivateCentresAreNotChecked) {
  // A model filled in on a worker before anyone observes it, a name nobody
  // observes, and a centre of one's own: no main-thread observer runs.
  testnode::Node node("n");
  platform::NotificationCenter own;
  int heard = 0;
  auto token = own.addObserver("Own", nullptr, [&](const platform::Notification&) { ++heard; });
  onAnotherThread([&] {
    node.setInt("price", 3);
    platform::NotificationCenter::defaultCenter().post("MainThreadCheckNobodyListens");
    own.post("Own");
  });
  EXPECT_EQ(heard, 1);
}

}  // namespace
