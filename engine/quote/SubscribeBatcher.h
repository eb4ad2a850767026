#pragma once

// The stocks waiting for the next subscribe request. A tenth waiting stock
// sends them at once; otherwise a repeating 1.0 s timer on the main queue
// sends whatever is waiting, so a stock waits about a second at most and a
// screen full of new observations goes out in requests of ten.
//
// Threads: main queue only (the timer fires there too).

#include "platform/Timer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class JQSubscribeStock;

class SubscribeBatcher {
 public:
  using Stocks = std::vector<std::shared_ptr<JQSubscribeStock>>;
  using Flush = std::function<void(Stocks)>;

  static constexpr size_t kBatchSize = 10;
  static constexpr double kInterval = 1.0;

  explicit SubscribeBatcher(Flush flush);
  ~SubscribeBatcher();
  SubscribeBatcher(const SubscribeBatcher&) = delete;
  SubscribeBatcher& operator=(const SubscribeBatcher&) = delete;

  // Arms the repeating timer on `queue` (the main queue).
  void start(const std::shared_ptr<platform::TaskQueue>& queue);
  void stop();

  void subscribeStock(const std::shared_ptr<JQSubscribeStock>& stock);
  void onTimerFire();
  void subscribeFlush();
  size_t waitingCount() const { return waiting_.size(); }

 private:
  Flush flush_;
  Stocks waiting_;  // in order of arrival
  std::unordered_set<const JQSubscribeStock*> members_;
  platform::Timer timer_;
};
