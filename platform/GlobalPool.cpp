#include "platform/GlobalPool.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <exception>
#include <thread>

#include "platform/Log.h"

namespace platform {

namespace {
asio::thread_pool& pool() {
  // Never destroyed: work may still be running while statics go away at exit.
  static asio::thread_pool* threads =
      new asio::thread_pool(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
  return *threads;
}
}  // namespace

void GlobalPool::execute(std::function<void()> work) {
  if (!work) return;
  asio::post(pool(), [work = std::move(work)] {
    try {
      work();
    } catch (const std::exception& e) {
      LOG_ERROR("background work threw: {}", e.what());
    } catch (...) {
      LOG_ERROR("background work threw");
    }
  });
}

}  // namespace platform
