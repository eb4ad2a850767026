/*
 * Gathers stocks into one list, each at most once, and hands the whole list to the flush callback
 * when it reaches ten or the timer fires.
 */
#include "engine/quote/SubscribeBatcher.h"

#include "engine/core/JQSubscribeStock.h"

SubscribeBatcher::SubscribeBatcher(Flush flush) : flush_(std::move(flush)) {}

SubscribeBatcher::~SubscribeBatcher() = default;

void SubscribeBatcher::start(const std::shared_ptr<platform::TaskQueue>& queue) {
  timer_ = platform::Timer::repeating(queue, platform::Seconds(kInterval), platform::Seconds(kInterval),
                                      [this] { onTimerFire(); });
}

void SubscribeBatcher::stop() { timer_.cancel(); }

void SubscribeBatcher::subscribeStock(const std::shared_ptr<JQSubscribeStock>& stock) {
  if (!stock || !members_.insert(stock.get()).second) return;
  waiting_.push_back(stock);
  if (waiting_.size() >= kBatchSize) subscribeFlush();
}

void SubscribeBatcher::onTimerFire() {
  if (!waiting_.empty()) subscribeFlush();
}

void SubscribeBatcher::subscribeFlush() {
  Stocks stocks;
  // Both members are emptied before the callback runs, so a stock it adds again starts the next
  // batch instead of being refused as a duplicate.
  stocks.swap(waiting_);
  members_.clear();
  if (!stocks.empty() && flush_) flush_(std::move(stocks));
}
