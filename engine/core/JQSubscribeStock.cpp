/*
 * Passes the start and end of an observation on to the stock's sink. Each hook first takes a
 * strong reference to the sink and to the stock, so both outlive the call.
 */
#include "engine/core/JQSubscribeStock.h"

#include "engine/core/JQSubscriptionSink.h"
#include "platform/Log.h"

void JQSubscribeStock::observerAddedForKeyPath(const void* observer, const std::string& keyPath) {
  auto sink = this->sink();
  if (!sink) return;
  // lock() gives null for a stock with no shared owner, where shared_from_this() would throw.
  auto self = weak_from_this().lock();
  if (!self) {
    LOG_WARN("stock {} is not shared-owned; observing {} subscribes nothing", ID(), keyPath);
    return;
  }
  sink->observerAdded(self, observer, keyPath);
}

void JQSubscribeStock::observerRemovedForKeyPath(const void* observer, const std::string& keyPath) {
  auto sink = this->sink();
  if (!sink) return;
  // A stock being destroyed has no owner left; its subscription dies with it.
  auto self = weak_from_this().lock();
  if (!self) return;
  sink->observerRemoved(self, observer, keyPath);
}
