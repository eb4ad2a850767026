#pragma once

// A thread that runs one task every interval until stopped; stop() wakes it
// at once and waits for a task under way. The broker's market, paper
// accounts and data changes each keep one.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace devbroker {

class PeriodicWorker {
 public:
  PeriodicWorker() = default;
  ~PeriodicWorker() { stop(); }
  PeriodicWorker(const PeriodicWorker&) = delete;
  PeriodicWorker& operator=(const PeriodicWorker&) = delete;

  // Stops a running task first. Not from the task itself.
  void start(std::chrono::milliseconds interval, std::function<void()> task);
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace devbroker
