/*
 * Runs tasks one at a time, in the order posted, on a strand over the shared io_context;
 * successive tasks may use different threads. Posted tasks share ownership of the queue's state,
 * so that outlives the queue object. Closing makes waiting tasks return without running.
 */
#include "platform/SerialQueue.h"

#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <exception>

#include "platform/IoContext.h"
#include "platform/Log.h"

namespace platform {

namespace {
// The queue whose task this thread is running, compared by identity only.
thread_local const void* tCurrentQueue = nullptr;
// Never cleared again: after closeAll() new tasks are ignored and waiting ones skipped, while a
// running task finishes.
std::atomic<bool> gAllClosed{false};
}  // namespace

struct SerialQueue::Impl {
  explicit Impl(std::string name) : label(std::move(name)), strand(asio::make_strand(ioContext())) {}

  const std::string label;
  asio::strand<asio::io_context::executor_type> strand;
  std::atomic<bool> open{true};
};

std::shared_ptr<SerialQueue> SerialQueue::create(std::string label) {
  return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(label)));
}

SerialQueue::SerialQueue(std::string label) : impl_(std::make_shared<Impl>(std::move(label))) {}

// Does not wait for a running task, which can go on after the queue is gone.
SerialQueue::~SerialQueue() { impl_->open.store(false, std::memory_order_release); }

void SerialQueue::async(Task task) {
  if (!task || gAllClosed.load(std::memory_order_acquire)) return;
  asio::post(impl_->strand, [impl = impl_, task = std::move(task)] {
    if (!impl->open.load(std::memory_order_acquire) || gAllClosed.load(std::memory_order_acquire)) return;
    // Put back afterwards instead of null, so a task run inside another one leaves the outer queue
    // current.
    const void* outer = tCurrentQueue;
    tCurrentQueue = impl.get();
    // One faulty task must not take a worker thread (and so the process) down.
    try {
      task();
    } catch (const std::exception& e) {
      LOG_ERROR("task on {} threw: {}", impl->label, e.what());
    } catch (...) {
      LOG_ERROR("task on {} threw", impl->label);
    }
    tCurrentQueue = outer;
  });
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == impl_.get(); }

const std::string& SerialQueue::label() const { return impl_->label; }

void SerialQueue::closeAll() { gAllClosed.store(true, std::memory_order_release); }

bool SerialQueue::isAnyCurrent() { return tCurrentQueue != nullptr; }

}  // namespace platform
