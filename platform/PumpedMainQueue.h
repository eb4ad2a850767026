#pragma once

// A main queue that runs only when pumped, for programs without an event
// loop (the benchmarks). The thread that creates it is the main thread:
// isCurrent() answers true there (pumping or not), and only that thread may
// pump.
//
//   auto main = platform::PumpedMainQueue::create();
//   platform::setMainQueue(main);
//   ...
//   ASSERT_TRUE(main->runUntil([&] { return done; }, std::chrono::seconds(5)));

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MainQueue.h"

namespace platform {

class PumpedMainQueue final : public MainQueue {
 public:
  static std::shared_ptr<PumpedMainQueue> create();
  // Tasks still queued are dropped without running.
  ~PumpedMainQueue() override;

  void async(Task task) override;
  bool isCurrent() const override;

  // Runs queued tasks, waiting for more as needed, until `predicate` holds or
  // `timeout` of real time (not the installed clock: other threads are being
  // waited for) has passed. The predicate is checked after each task and
  // every few milliseconds while waiting. Tasks queued before the call run
  // even when the time-out is over by then (a slow machine). Returns whether
  // the predicate holds. An exception of a task reaches the caller.
  bool runUntil(const std::function<bool()>& predicate, Seconds timeout);
  // Runs every queued task, also those queued while running, until none is
  // left; never waits. Returns how many ran. Stops with a warning after a
  // million tasks, so a task that keeps re-queueing itself cannot hang the
  // caller.
  std::size_t runUntilIdle();

 private:
  PumpedMainQueue();
  bool checkPumpingThread(const char* what) const;

  const std::thread::id thread_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> tasks_;
};

}  // namespace platform
