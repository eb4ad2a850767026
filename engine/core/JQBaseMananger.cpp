/*
 * Queues blocks and notifications for the main thread. Both posting calls end in
 * performBlockInMainThread, so they return without waiting for observers and share one order with
 * plain blocks.
 */
#include "engine/core/JQBaseMananger.h"

#include "platform/MainQueue.h"

void JQBaseMananger::performBlockInMainThread(std::function<void()> block) {
  platform::mainQueue()->async(std::move(block));
}

// The operation main queue and the dispatch main queue are one FIFO here.
void JQBaseMananger::postNotificationNameInOperationMainQueue(std::string name, const void* object,
                                                              platform::Dictionary userInfo) {
  postNotificationNameInGCDMainQueue(std::move(name), object, std::move(userInfo));
}

void JQBaseMananger::postNotificationNameInGCDMainQueue(std::string name, const void* object,
                                                        platform::Dictionary userInfo) {
  // Name and userInfo move into the block, but object stays a bare pointer that the block does not
  // keep alive.
  performBlockInMainThread([name = std::move(name), object, userInfo = std::move(userInfo)]() mutable {
    platform::NotificationCenter::defaultCenter().post(std::move(name), object, std::move(userInfo));
  });
}
