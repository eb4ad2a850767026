#pragma once

// Every stock object the engine hands out is of this class: observing its key
// paths is what subscribes it to live quotes. The observation hooks forward
// each (observer, key path) pair to the installed subscription sink, which
// the quote engine supplies.
//
// Stocks are shared-owned (std::make_shared); a stock that is not reports
// nothing to the sink.

#include "engine/core/JQStock.h"

#include <atomic>
#include <memory>

class JQSubscriptionSink;

class JQSubscribeStock : public JQStock, public std::enable_shared_from_this<JQSubscribeStock> {
 public:
  std::string archiveClassName() const override { return "JQSubscribeStock"; }

  // The union of the masks of every current observer (JQSubscribeType bits).
  // Written on the main queue, read by the quote queue when it builds a
  // subscribe request.
  int subscribeType() const { return subscribeType_.load(std::memory_order_relaxed); }
  void setSubscribeType(int v) { subscribeType_.store(v, std::memory_order_relaxed); }

  // Installs the process-wide sink (nullptr removes it).
  static void setSubscriptionSink(std::shared_ptr<JQSubscriptionSink> sink);
  static std::shared_ptr<JQSubscriptionSink> subscriptionSink();

 protected:
  std::shared_ptr<JQStock> makeEmpty() const override { return std::make_shared<JQSubscribeStock>(); }
  void observerAddedForKeyPath(const void* observer, const std::string& keyPath) override;
  void observerRemovedForKeyPath(const void* observer, const std::string& keyPath) override;

 private:
  std::atomic<int> subscribeType_{0};
};
