#pragma once

// Where a stock's observation hooks report the (observer, key path) pairs
// that come and go. The quote handler is one; the engine root connects it to
// the application data's store, which hands it to the stocks. Core cannot
// see the quote handler, so this is the only way the two meet.

#include <memory>
#include <string>

class JQSubscribeStock;

class JQSubscriptionSink {
 public:
  virtual ~JQSubscriptionSink() = default;
  // Called on the registering thread, once per pair when it is first
  // registered and once when its last registration goes.
  virtual void observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                             const std::string& keyPath) = 0;
  virtual void observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                               const std::string& keyPath) = 0;
};
