/*
 * Runs background work on a shared pool of threads that is created at first use. execute() posts
 * the work and stop() ends the pool for good; gStopped is read both at posting and just before
 * running, so queued work does not start after a stop.
 */
#include "platform/GlobalPool.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <exception>
#include <thread>

#include "platform/Log.h"

namespace platform {

namespace {
thread_local bool tInPool = false;
std::atomic<bool> gStopped{false};

asio::thread_pool& pool() {
  // Never destroyed: work may still be running while statics go away at exit.
  static asio::thread_pool* threads =
      new asio::thread_pool(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
  return *threads;
}
}  // namespace

void GlobalPool::execute(std::function<void()> work) {
  if (!work || gStopped.load()) return;
  asio::post(pool(), [work = std::move(work)] {
    if (gStopped.load()) return;
    tInPool = true;
    try {
      work();
    } catch (const std::exception& e) {
      LOG_ERROR("background work threw: {}", e.what());
    } catch (...) {
      LOG_ERROR("background work threw");
    }
    tInPool = false;
  });
}

void GlobalPool::stop() {
  if (gStopped.exchange(true)) return;
  pool().stop();
  // A pool thread that joined the pool would wait for itself.
  if (!tInPool) pool().join();
}

bool GlobalPool::isPoolThread() { return tInPool; }

}  // namespace platform
