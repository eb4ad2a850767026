#pragma once

// The "main queue only" contract checked at run time, where a process turns
// the check on. Setters of observable models, notification posts and view
// changes call checkMainThread; off the thread of
// the installed main queue it calls the handler. With no handler, or no main
// queue installed from its own thread, nothing is checked: the cost is one
// relaxed load.

#include <atomic>
#include <thread>

namespace platform {

using MainThreadViolationHandler = void (*)(const char* what);

// Installs the handler (nullptr turns the check off); returns the previous.
MainThreadViolationHandler setMainThreadViolationHandler(MainThreadViolationHandler handler);

namespace mainthread_detail {
extern std::atomic<MainThreadViolationHandler> handler;
// The installed main queue's thread; the default id when there is none.
extern std::atomic<std::thread::id> thread;
// AnyThreadAllowed scopes alive on this thread.
extern thread_local int allowed;
}  // namespace mainthread_detail

// While alive, calls on this thread are not checked: for the few posts whose
// observers take them on any thread and hop to the main queue themselves.
class AnyThreadAllowed {
 public:
  AnyThreadAllowed() { ++mainthread_detail::allowed; }
  ~AnyThreadAllowed() { --mainthread_detail::allowed; }
  AnyThreadAllowed(const AnyThreadAllowed&) = delete;
  AnyThreadAllowed& operator=(const AnyThreadAllowed&) = delete;
};

inline void checkMainThread(const char* what) {
  const auto handler = mainthread_detail::handler.load(std::memory_order_relaxed);
  if (!handler) return;
  const auto main = mainthread_detail::thread.load(std::memory_order_relaxed);
  if (main != std::thread::id() && main != std::this_thread::get_id() && mainthread_detail::allowed == 0) handler(what);
}

}  // namespace platform
