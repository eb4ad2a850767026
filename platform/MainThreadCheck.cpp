/*
 * Defines the state behind checkMainThread; the handler can be swapped while other threads check.
 */
#include "platform/MainThreadCheck.h"

namespace platform {

namespace mainthread_detail {
std::atomic<MainThreadViolationHandler> handler{nullptr};
std::atomic<std::thread::id> thread{std::thread::id()};
// A count, so nested scopes suspend the check until the outermost ends.
thread_local int allowed = 0;
}  // namespace mainthread_detail

MainThreadViolationHandler setMainThreadViolationHandler(MainThreadViolationHandler handler) {
  return mainthread_detail::handler.exchange(handler);
}

}  // namespace platform
