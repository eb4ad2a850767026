#include "platform/IoContext.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <asio/executor_work_guard.hpp>

#include "platform/Log.h"

namespace platform {

namespace {

struct Workers {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> keepRunning{io.get_executor()};

  Workers() {
    // At least two threads, so one long task never stalls every other queue.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < count; ++i) std::thread([this] { work(); }).detach();
  }

  void work() {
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
};

}  // namespace

asio::io_context& ioContext() {
  // Never destroyed: worker threads may be busy while statics go away at exit.
  static Workers* workers = new Workers;
  return workers->io;
}

}  // namespace platform
