#pragma once

// The global background queues: a small pool of threads for work that must
// not run on the main queue or a session queue (file and database work).
// Work items run concurrently and in no particular order.
//
//   auto size = platform::GlobalPool::async([] { return computeSize(); });
//   ... size.get() ...

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

class GlobalPool {
 public:
  // Runs `work` on a pool thread. The future gives its result, or rethrows
  // its exception.
  template <class Work>
  static auto async(Work&& work) -> std::future<std::invoke_result_t<std::decay_t<Work>>> {
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
    auto result = task->get_future();
    execute([task] { (*task)(); });
    return result;
  }

  // Runs `work` on a pool thread, with nothing to wait on.
  static void execute(std::function<void()> work);

  // Stops the pool for good and joins its threads: work that is running
  // finishes, work not yet started (or handed in later) never runs. For
  // shutdown().
  static void stop();
  // True on a pool thread.
  static bool isPoolThread();
};

}  // namespace platform
