#include "engine/core/JQShortHandlerLauncher.h"

#include "platform/SerialQueue.h"
#include "platform/Shutdown.h"

#include <mutex>

namespace {

struct LauncherState {
  std::mutex mutex;
  std::shared_ptr<platform::SerialQueue> queue;
  std::shared_ptr<JQShortHandler> handler;
  // The end-of-run call of the running handler.
  std::function<void()> onFinish;
};

LauncherState& state() {
  static auto* s = [] {
    auto* made = new LauncherState();  // lives for the process
    // A refresh still running when the process ends stops with it.
    platform::addShutdownStep("short data connection", [] { JQShortHandlerLauncher::stopShortHandler(); });
    return made;
  }();
  return *s;
}

// Forwards the handler's end of run to whoever the launcher names.
class FinishForwarder final : public JQShortHandlerDelegate {
 public:
  void shortHandlerDidFinishedAllTask() override {
    std::function<void()> onFinish;
    {
      std::lock_guard lock(state().mutex);
      onFinish = state().onFinish;
    }
    if (onFinish) onFinish();
  }
};

std::shared_ptr<FinishForwarder> forwarder() {
  static auto f = std::make_shared<FinishForwarder>();
  return f;
}

}  // namespace

void JQShortHandlerLauncher::startShortHandler(bool testEnvironment, Hooks hooks) {
  std::shared_ptr<JQShortHandler> handler;
  {
    std::lock_guard lock(state().mutex);
    if (state().handler || platform::isShuttingDown()) return;
    if (!state().queue) state().queue = platform::SerialQueue::create("cn.quelmo.short");
    handler = std::make_shared<JQShortHandler>(state().queue);
    state().handler = handler;
    state().onFinish = std::move(hooks.onFinish);
  }
  handler->setName("Short");
  handler->setIsTestEnvironment(testEnvironment);
  handler->setShortHandlerDelegate(forwarder());
  handler->setInternetCheck(std::move(hooks.internetCheck));
  handler->startTasks();
}

void JQShortHandlerLauncher::stopShortHandler() {
  std::shared_ptr<JQShortHandler> handler;
  {
    std::lock_guard lock(state().mutex);
    handler.swap(state().handler);
  }
  if (handler) handler->stopTasks();
}

std::shared_ptr<JQShortHandler> JQShortHandlerLauncher::currentHandler() {
  std::lock_guard lock(state().mutex);
  return state().handler;
}
