#include "engine/core/JQSubscribeStock.h"

#include "engine/core/JQSubscriptionSink.h"
#include "platform/Log.h"

#include <mutex>

namespace {
std::mutex sinkMutex;
std::shared_ptr<JQSubscriptionSink>& sinkSlot() {
  static std::shared_ptr<JQSubscriptionSink> sink;
  return sink;
}
}  // namespace

void JQSubscribeStock::setSubscriptionSink(std::shared_ptr<JQSubscriptionSink> sink) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  sinkSlot() = std::move(sink);
}

std::shared_ptr<JQSubscriptionSink> JQSubscribeStock::subscriptionSink() {
  std::lock_guard<std::mutex> lock(sinkMutex);
  return sinkSlot();
}

void JQSubscribeStock::observerAddedForKeyPath(const void* observer, const std::string& keyPath) {
  auto sink = subscriptionSink();
  if (!sink) return;
  auto self = weak_from_this().lock();
  if (!self) {
    LOG_WARN("stock {} is not shared-owned; observing {} subscribes nothing", ID(), keyPath);
    return;
  }
  sink->observerAdded(self, observer, keyPath);
}

void JQSubscribeStock::observerRemovedForKeyPath(const void* observer, const std::string& keyPath) {
  auto sink = subscriptionSink();
  if (!sink) return;
  // A stock being destroyed has no owner left; its subscription dies with it.
  auto self = weak_from_this().lock();
  if (!self) return;
  sink->observerRemoved(self, observer, keyPath);
}
