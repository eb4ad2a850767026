#include "platform/IoContext.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>

#include "platform/Log.h"

namespace platform {

namespace {

thread_local bool tIsWorker = false;
std::atomic<bool> gIoStopped{false};

struct Workers {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  std::mutex mutex;
  std::vector<std::thread> threads;  // guarded by mutex

  Workers() {
    std::lock_guard lock(mutex);
    if (gIoStopped.load()) return;  // created after shutdown: no threads
    keepRunning.emplace(io.get_executor());
    // At least two threads, so one long task never stalls every other queue.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < count; ++i) threads.emplace_back([this] { work(); });
  }

  void work() {
    tIsWorker = true;
    for (;;) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {
        LOG_ERROR("worker thread: uncaught exception: {}", e.what());
      } catch (...) {
        LOG_ERROR("worker thread: uncaught exception");
      }
    }
  }

  void stop() {
    std::vector<std::thread> joining;
    {
      std::lock_guard lock(mutex);
      keepRunning.reset();
      io.stop();
      joining.swap(threads);
    }
    for (auto& t : joining) {
      if (t.get_id() == std::this_thread::get_id()) t.detach();
      else t.join();
    }
  }
};

std::atomic<Workers*> gWorkers{nullptr};

Workers& workers() {
  // Never destroyed: handlers that never ran still sit in it at exit.
  static Workers* w = [] {
    auto* created = new Workers;
    gWorkers.store(created);
    if (gIoStopped.load()) created->stop();  // shut down while being made
    return created;
  }();
  return *w;
}

}  // namespace

asio::io_context& ioContext() { return workers().io; }

void stopIoContext() {
  gIoStopped.store(true);
  if (Workers* w = gWorkers.load()) w->stop();
}

bool isIoWorkerThread() { return tIsWorker; }

}  // namespace platform
