/*
 * Keeps at most one short handler and passes its end-of-run report to the hook of that run.
 * startShortHandler() fills the slot under the mutex, then configures and starts the handler
 * outside it; stopShortHandler() empties the slot under the mutex and stops the handler
 * afterwards. A finished run does not empty the slot, so a stop must come before the next start.
 */
#include "engine/core/JQShortHandlerLauncher.h"

#include "engine/core/JQServerSettings.h"
#include "platform/SerialQueue.h"
#include "platform/Shutdown.h"

class JQShortHandlerLauncher::FinishForwarder final : public JQShortHandlerDelegate {
 public:
  // The hook is copied and called without the lock, so it may end the launcher, whose destructor
  // takes this mutex again through setOnFinish().
  void shortHandlerDidFinishedAllTask() override {
    std::function<void()> onFinish;
    {
      std::lock_guard lock(mutex_);
      onFinish = onFinish_;
    }
    if (onFinish) onFinish();
  }
  void setOnFinish(std::function<void()> onFinish) {
    std::lock_guard lock(mutex_);
    onFinish_ = std::move(onFinish);
  }

 private:
  std::mutex mutex_;
  std::function<void()> onFinish_;
};

JQShortHandlerLauncher::JQShortHandlerLauncher(std::shared_ptr<platform::SerialQueue> queue,
                                               std::shared_ptr<JQAppData> data,
                                               std::shared_ptr<const JQServerSettings> servers)
    : queue_(std::move(queue)),
      data_(std::move(data)),
      servers_(servers ? std::move(servers) : JQServerSettings::fromFile()),
      forwarder_(std::make_shared<FinishForwarder>()) {}

JQShortHandlerLauncher::~JQShortHandlerLauncher() {
  // Cleared before the stop, so a report that arrives later finds no hook.
  forwarder_->setOnFinish(nullptr);
  stopShortHandler();
}

void JQShortHandlerLauncher::startShortHandler(bool testEnvironment, Hooks hooks) {
  std::shared_ptr<JQShortHandler> handler;
  {
    std::lock_guard lock(mutex_);
    if (handler_ || platform::isShuttingDown()) return;
    handler = std::make_shared<JQShortHandler>(queue_, data_, servers_->shortDataServers());
    handler_ = handler;
    forwarder_->setOnFinish(std::move(hooks.onFinish));
  }
  handler->setName("Short");
  handler->setIsTestEnvironment(testEnvironment);
  handler->setShortHandlerDelegate(forwarder_);
  handler->setInternetCheck(std::move(hooks.internetCheck));
  handler->startTasks();
}

void JQShortHandlerLauncher::stopShortHandler() {
  std::shared_ptr<JQShortHandler> handler;
  {
    std::lock_guard lock(mutex_);
    handler.swap(handler_);
  }
  if (handler) handler->stopTasks();
}

std::shared_ptr<JQShortHandler> JQShortHandlerLauncher::currentHandler() const {
  std::lock_guard lock(mutex_);
  return handler_;
}
