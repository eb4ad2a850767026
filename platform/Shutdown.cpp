#include "platform/Shutdown.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/GlobalPool.h"
#include "platform/HttpClient.h"
#include "platform/IoContext.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"

namespace platform {

namespace {

struct ShutdownRegistry {
  std::mutex mutex;
  std::vector<std::pair<std::string, ShutdownStep>> steps;
};

ShutdownRegistry& shutdownRegistry() {
  // Never destroyed: a step may be added while statics go away.
  static auto* r = new ShutdownRegistry;
  return *r;
}

std::atomic<bool> gShuttingDown{false};

}  // namespace

void addShutdownStep(std::string name, ShutdownStep step) {
  if (!step) return;
  auto& r = shutdownRegistry();
  std::lock_guard lock(r.mutex);
  if (gShuttingDown.load()) {
    LOG_WARN("shutdown step \"{}\" added during shutdown; not run", name);
    return;
  }
  r.steps.emplace_back(std::move(name), std::move(step));
}

bool isShuttingDown() { return gShuttingDown.load(); }

void shutdown() {
  if (isIoWorkerThread() || SerialQueue::isAnyCurrent() || GlobalPool::isPoolThread()) {
    LOG_ERROR("shutdown() called from a worker thread; ignored");
    return;
  }
  std::vector<std::pair<std::string, ShutdownStep>> steps;
  {
    auto& r = shutdownRegistry();
    std::lock_guard lock(r.mutex);
    if (gShuttingDown.exchange(true)) return;
    steps.swap(r.steps);
  }
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    try {
      it->second();
    } catch (const std::exception& e) {
      LOG_ERROR("shutdown step \"{}\" threw: {}", it->first, e.what());
    } catch (...) {
      LOG_ERROR("shutdown step \"{}\" threw", it->first);
    }
  }
  // Transfers under way are dropped without calling back; then the queues,
  // so the workers still running drop what is queued instead of starting
  // it; then no timer fires; then the threads go.
  HttpClient::shutdown();
  SerialQueue::closeAll();
  stopSystemClock();
  stopIoContext();
  GlobalPool::stop();
  LOG_INFO("background work stopped");
}

}  // namespace platform
