#pragma once

// Every stock object the engine hands out is of this class: observing its key
// paths is what subscribes it to live quotes. The observation hooks forward
// each (observer, key path) pair to the subscription sink the stock was
// handed: by the store that made or cached it (the quote handler's, once the
// engine root connected it), or by whoever made it. A copy keeps its
// original's sink.
//
// Stocks are shared-owned (std::make_shared); a stock that is not reports
// nothing to the sink.

#include "engine/core/JQStock.h"
#include "platform/LockedValue.h"

#include <atomic>
#include <memory>

class JQSubscriptionSink;

class JQSubscribeStock : public JQStock, public std::enable_shared_from_this<JQSubscribeStock> {
 public:
  JQSubscribeStock() = default;
  explicit JQSubscribeStock(std::weak_ptr<JQSubscriptionSink> sink) { sink_.set(std::move(sink)); }

  std::string archiveClassName() const override { return "JQSubscribeStock"; }

  // The union of the masks of every current observer (JQSubscribeType bits).
  // Written on the main queue, read by the quote queue when it builds a
  // subscribe request.
  int subscribeType() const { return subscribeType_.load(std::memory_order_relaxed); }
  void setSubscribeType(int v) { subscribeType_.store(v, std::memory_order_relaxed); }

  // Where observing this stock subscribes it (held weakly; none: nowhere).
  // Any thread: a store may hand it while the main queue adds an observer.
  std::shared_ptr<JQSubscriptionSink> sink() const { return sink_.get().lock(); }
  void setSink(std::weak_ptr<JQSubscriptionSink> sink) { sink_.set(std::move(sink)); }

 protected:
  std::shared_ptr<JQStock> makeEmpty() const override { return std::make_shared<JQSubscribeStock>(sink_.get()); }
  void observerAddedForKeyPath(const void* observer, const std::string& keyPath) override;
  void observerRemovedForKeyPath(const void* observer, const std::string& keyPath) override;

 private:
  std::atomic<int> subscribeType_{0};
  platform::LockedValue<std::weak_ptr<JQSubscriptionSink>> sink_;
};
