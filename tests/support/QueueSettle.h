#pragma once

// Waiting for a serial queue a test made (or was handed by what it made):
// when settle() returns true, every task queued on it before the call has
// run, and what those tasks left is visible to the caller.

#include "platform/SerialQueue.h"

#include <chrono>
#include <future>
#include <memory>

namespace testsupport {

// False when the queue did not get there within `wait` of real time (a task
// stuck on it); the test then fails instead of hanging.
inline bool settle(platform::SerialQueue& queue, std::chrono::seconds wait = std::chrono::seconds(10)) {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  queue.async([done] { done->set_value(); });
  return future.wait_for(wait) == std::future_status::ready;
}

}  // namespace testsupport
